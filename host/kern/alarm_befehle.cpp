/*
 * Registers the sound, window, wake and secret commands in the registry, each as a lambda that
 * runs on the main loop and holds its own copy of `AlarmDienste`, whose references still point at
 * the shared services. The sound and window commands answer JSON null once their work is handed
 * over. `lautstaerke_pruefen` answers with the muting and level, or null when nothing can be read.
 * The secret commands pass back whatever the secret routines return.
 */
#include "alarm_befehle.hpp"

#include "alarm.hpp"
#include "alarm_lautstaerke.hpp"
#include "befehle.hpp"
#include "fenster.hpp"
#include "geheimnis.hpp"

namespace kellvio {

namespace {

// The one null reply the commands share, built once instead of in each lambda.
const Json nichts = Json(nullptr);

void klangBefehle(Befehlsregister& befehle, const AlarmDienste& d) {
    befehle.eintragen({"alarm_starten",
                       {{"ton", Argtyp::Text},
                        {"lautstaerke", Argtyp::Zahl32},
                        {"systemAnheben", Argtyp::Wahrheitswert},
                        {"nachVorne", Argtyp::Wahrheitswert}},
                       Faden::Hauptschleife,
                       [d](const Argumente& a) -> Antwort {
                           d.alarm.starten({a.text("ton"), a.zahl("lautstaerke"), a.wahr("systemAnheben")});
                           // The window is brought forward only on request, after the start has
                           // been handed over.
                           if (a.wahr("nachVorne")) fensterNachVorne(d.fenster, true);
                           return nichts;
                       }});
    befehle.eintragen({"alarm_stoppen", {}, Faden::Hauptschleife, [d](const Argumente&) -> Antwort {
                           d.alarm.stoppen();
                           // Stopping always withdraws the forward request, whether or not the
                           // start asked for it.
                           fensterNachVorne(d.fenster, false);
                           return nichts;
                       }});
    befehle.eintragen(
        {"ton_abspielen",
         {{"ton", Argtyp::Text}, {"lautstaerke", Argtyp::Zahl32}, {"wiederholungen", Argtyp::U64}},
         Faden::Hauptschleife,
         [d](const Argumente& a) -> Antwort {
             d.alarm.abspielen({a.text("ton"), a.zahl("lautstaerke"), a.u64("wiederholungen")});
             return nichts;
         }});
    befehle.eintragen({"lautstaerke_pruefen", {}, Faden::Hauptschleife, [d](const Argumente&) -> Antwort {
                           auto stand = lautstaerkeLesen(d.lautstaerke);
                           // No sound system, no default device or a failure on the reading thread
                           // all give null rather than an error.
                           if (!stand) return nichts;
                           // `pegel` is the loudest channel clamped to 0 … 1, so channels 0.4 and
                           // 1.3 report 1.0.
                           return Json{{"stumm", stand->stumm}, {"pegel", stand->pegel()}};
                       }});
}

void fensterBefehle(Befehlsregister& befehle, const AlarmDienste& d) {
    befehle.eintragen({"fenster_nach_vorne",
                       {{"an", Argtyp::Wahrheitswert}},
                       Faden::Hauptschleife,
                       [d](const Argumente& a) -> Antwort {
                           fensterNachVorne(d.fenster, a.wahr("an"));
                           return nichts;
                       }});
    befehle.eintragen({"fenster_oben_halten", {}, Faden::Hauptschleife, [d](const Argumente&) -> Antwort {
                           fensterObenHalten(d.fenster, d.alarm);
                           return nichts;
                       }});
    befehle.eintragen({"wach_modus",
                       {{"bildschirm", Argtyp::Wahrheitswert}},
                       Faden::Hauptschleife,
                       [d](const Argumente& a) -> Antwort {
                           d.wachModus(a.wahr("bildschirm"));
                           return nichts;
                       }});
}

void geheimnisBefehle(Befehlsregister& befehle, const AlarmDienste& d) {
    befehle.eintragen(
        {"geheimnis_lesen", {{"name", Argtyp::Text}}, Faden::Hauptschleife, [d](const Argumente& a) {
             // No declared return type here: whatever `geheimnisLesen` returns is passed back
             // unchanged.
             return geheimnisLesen(d.geheimnisse, a.text("name"));
         }});
    befehle.eintragen({"geheimnis_schreiben",
                       {{"name", Argtyp::Text}, {"wert", Argtyp::TextOderNull}},
                       Faden::Hauptschleife,
                       [d](const Argumente& a) {
                           return geheimnisSchreiben(d.geheimnisse, a.text("name"), a.textOderNull("wert"));
                       }});
}

}  // namespace

// Each group adds its own commands to the same registry, so `dienste` must stay valid for as long
// as any of them can run.
void alarmBefehleEintragen(Befehlsregister& befehle, const AlarmDienste& dienste) {
    klangBefehle(befehle, dienste);
    fensterBefehle(befehle, dienste);
    geheimnisBefehle(befehle, dienste);
}

}  // namespace kellvio
