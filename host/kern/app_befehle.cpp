/*
 * Registers the program's own main-loop commands: a sign of life to the watchdog, the version, the
 * build platform and the tray status. The lambdas capture the watchdog and tray by reference, so
 * both must outlive the registry.
 */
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
    // The screens name the system's volume control and printer settings as this platform shows them.
    befehle.eintragen({"app_plattform", {}, Faden::Hauptschleife, [](const Argumente&) -> Antwort {
#ifdef _WIN32
                           return Json("windows");
#else
                           return Json("linux");
#endif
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
