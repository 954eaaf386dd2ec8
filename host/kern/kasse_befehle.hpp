#pragma once
// The register link's host command.

namespace kellvio {

class Befehlsregister;

// Registers tresilo_anfrage (worker thread: it waits on the network for up to 40 s).
void kasseBefehleEintragen(Befehlsregister& befehle);

}  // namespace kellvio
