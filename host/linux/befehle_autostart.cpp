/*
 * Keeps one XdgAutostart entry for the whole process. It serves the two autostart commands and the
 * start hook, which logs a line only when autostartBeimStart returns one.
 */
#include "autostart_modul.hpp"
#include "autostart_xdg.hpp"
#include "befehle.hpp"
#include "protokoll.hpp"

namespace kellvio::linux {

namespace {

// The path is read once at start, before an update could replace the file behind it.
XdgAutostart& autostart() {
    // Built on the first call from the environment's config folder and /proc/self/exe; the static
    // lives until the process exits.
    static XdgAutostart eintrag(autostartEintragPfad(), eigenerProgrammpfad());
    return eintrag;
}

}  // namespace

void autostartBefehleEintragen(Befehlsregister& befehle) {
    // Called here so the entry and its program path are fixed at registration, before any command
    // runs.
    autostart();
    befehle.eintragen({"autostart_aktiv", {}, Faden::Hauptschleife, [](const Argumente&) -> Antwort {
                           return Json(autostartAktiv(autostart()));
                       }});
    befehle.eintragen({"autostart_setzen",
                       {{"an", Argtyp::Wahrheitswert}},
                       Faden::Hauptschleife,
                       [](const Argumente& a) -> Antwort {
                           return autostartSetzen(autostart(), autostartMarkerPfad(), a.wahr("an"));
                       }});
}

void autostartBeimStart() {
    if (auto zeile = autostartBeimStart(autostart(), autostartMarkerPfad())) protokollZeile(*zeile);
}

}  // namespace kellvio::linux
