#pragma once
// geheimnis_lesen, geheimnis_schreiben: on worker threads, since a keyring may stall for long.
namespace kellvio {

class Befehlsregister;
class Geheimnisspeicher;

// The store must outlive the registry.
void geheimnisBefehleEintragen(Befehlsregister& befehle, Geheimnisspeicher& speicher);

}  // namespace kellvio
