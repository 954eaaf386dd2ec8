/*
 * Registers three window commands that run on the main loop and answer null. One brings the window
 * forward or releases it, one keeps it on top while an alarm is active, and one switches the wake
 * mode. The lambdas hold the services by reference.
 */
#include "fenster_befehle.hpp"

#include "befehle.hpp"
#include "fenster.hpp"
#include "wachmodus.hpp"

namespace kellvio {

void fensterBefehleEintragen(Befehlsregister& befehle, Fenstersteuerung& fenster, const Alarm& alarm,
                             Wachmodus& wachmodus) {
    befehle.eintragen({"fenster_nach_vorne",
                       {{"an", Argtyp::Wahrheitswert}},
                       Faden::Hauptschleife,
                       [&fenster](const Argumente& a) -> Antwort {
                           fensterNachVorne(fenster, a.wahr("an"));
                           return Json(nullptr);
                       }});
    // Takes no arguments; when no alarm is active the call changes nothing and still answers null.
    befehle.eintragen(
        {"fenster_oben_halten", {}, Faden::Hauptschleife, [&fenster, &alarm](const Argumente&) -> Antwort {
             fensterObenHalten(fenster, alarm);
             return Json(nullptr);
         }});
    befehle.eintragen({"wach_modus",
                       {{"bildschirm", Argtyp::Wahrheitswert}},
                       Faden::Hauptschleife,
                       [&wachmodus](const Argumente& a) -> Antwort {
                           wachmodus.setzen(a.wahr("bildschirm"));
                           return Json(nullptr);
                       }});
}

}  // namespace kellvio
