#pragma once
// drucker_liste, drucken_windows, drucken_netz, drucker_pruefen_windows, drucker_pruefen_netz,
// drucker_suchen: spooler through CUPS, raw TCP and the network search, all on worker threads.
namespace kellvio {
class Befehlsregister;
class Statusgedaechtnis;
class Uebergaben;
}  // namespace kellvio

namespace kellvio::linux {

// uebergaben counts the documents being handed to a printer, for the quit to wait on; antworten
// remembers which network printers answer status queries.
void druckBefehleEintragen(Befehlsregister& befehle, Uebergaben& uebergaben, Statusgedaechtnis& antworten);

}  // namespace kellvio::linux
