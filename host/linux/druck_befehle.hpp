#pragma once
// drucker_liste, drucken_windows, drucken_netz, drucker_pruefen_windows, drucker_pruefen_netz,
// drucker_suchen: spooler through CUPS, raw TCP and the network search, all on worker threads.
namespace kellvio {
class Befehlsregister;
}

namespace kellvio::linux {

void druckBefehleEintragen(Befehlsregister& befehle);

}  // namespace kellvio::linux
