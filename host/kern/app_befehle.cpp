#include "app_befehle.hpp"

#include "befehle.hpp"
#include "trayanzeige.hpp"
#include "version.hpp"
#include "waechter.hpp"

namespace kellvio {

void appBefehleEintragen(Befehlsregister& befehle, Waechter& waechter, Trayanzeige& tray) {
    befehle.eintragen({"lebenszeichen", {}, Faden::Hauptschleife, [&waechter](const Argumente&) -> Antwort {
                           waechter.lebenszeichen();
                           return Json(nullptr);
                       }});
    befehle.eintragen({"app_version", {}, Faden::Hauptschleife, [](const Argumente&) -> Antwort {
                           return Json(programmVersion);
                       }});
    befehle.eintragen({"tray_status",
                       {{"status", Argtyp::Text}, {"text", Argtyp::Text}},
                       Faden::Hauptschleife,
                       [&tray](const Argumente& a) -> Antwort {
                           tray.statusSetzen(a.text("status"), a.text("text"));
                           return Json(nullptr);
                       }});
}

}  // namespace kellvio
