/*
 * Registers autostart_aktiv and autostart_setzen to run on the main loop, both working on the
 * caller's Autostart entry, which they hold by reference.
 */
#include "autostart_befehle.hpp"
#include "autostart_xdg.hpp"
#include "befehle.hpp"

namespace kellvio::linux {

void autostartBefehleEintragen(Befehlsregister& befehle, Autostart& autostart) {
    befehle.eintragen(
        {"autostart_aktiv", {}, Faden::Hauptschleife, [&autostart](const Argumente&) -> Antwort {
             return Json(autostartAktiv(autostart));
         }});
    befehle.eintragen({"autostart_setzen",
                       {{"an", Argtyp::Wahrheitswert}},
                       Faden::Hauptschleife,
                       [&autostart](const Argumente& a) -> Antwort {
                           // The marker path is fetched anew on each call; an empty optional from
                           // it is passed on unchanged.
                           return autostartSetzen(autostart, autostartMarkerPfad(), a.wahr("an"));
                       }});
}

}  // namespace kellvio::linux
