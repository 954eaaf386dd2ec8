/*
 * Registers the four sound commands. Those on the main loop only hand the request to the alarm and
 * the window, while the volume check reads on a worker thread.
 */
#include "klang_befehle.hpp"

#include "alarm.hpp"
#include "alarm_lautstaerke.hpp"
#include "befehle.hpp"
#include "fenster.hpp"

namespace kellvio {

void klangBefehleEintragen(Befehlsregister& befehle, Alarm& alarm, SystemLautstaerke& lautstaerke,
                           Fenstersteuerung& fenster) {
    befehle.eintragen({"alarm_starten",
                       {{"ton", Argtyp::Text},
                        {"lautstaerke", Argtyp::Zahl32},
                        {"systemAnheben", Argtyp::Wahrheitswert},
                        {"nachVorne", Argtyp::Wahrheitswert}},
                       Faden::Hauptschleife,
                       [&alarm, &fenster](const Argumente& a) -> Antwort {
                           alarm.starten({a.text("ton"), a.zahl("lautstaerke"), a.wahr("systemAnheben")});
                           // With nachVorne the window is brought forward at once and again after
                           // zweiterDurchgang.
                           if (a.wahr("nachVorne")) fensterNachVorne(fenster, true);
                           return Json(nullptr);
                       }});
    befehle.eintragen(
        {"alarm_stoppen", {}, Faden::Hauptschleife, [&alarm, &fenster](const Argumente&) -> Antwort {
             alarm.stoppen();
             // Stopping always releases the window, even when the alarm was started without
             // nachVorne; releasing leaves the window visible where it is.
             fensterNachVorne(fenster, false);
             return Json(nullptr);
         }});
    befehle.eintragen(
        {"ton_abspielen",
         {{"ton", Argtyp::Text}, {"lautstaerke", Argtyp::Zahl32}, {"wiederholungen", Argtyp::U64}},
         Faden::Hauptschleife,
         [&alarm](const Argumente& a) -> Antwort {
             alarm.abspielen({a.text("ton"), a.zahl("lautstaerke"), a.u64("wiederholungen")});
             return Json(nullptr);
         }});
    // Reading waits for the sound server, which may stall: a worker thread, not the main loop.
    befehle.eintragen(
        {"lautstaerke_pruefen", {}, Faden::Arbeiter, [&lautstaerke](const Argumente&) -> Antwort {
             auto stand = lautstaerkeLesen(lautstaerke);
             // A volume that cannot be read reaches the page as null, not as an error.
             if (!stand) return Json(nullptr);
             return Json{{"stumm", stand->stumm}, {"pegel", stand->pegel()}};
         }});
}

}  // namespace kellvio
