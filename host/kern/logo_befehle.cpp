/*
 * Registers logo_laden on a worker thread, using the process-wide cache and the default limits of
 * 15 s and 10 MiB.
 */
#include "logo_befehle.hpp"

#include "befehle.hpp"
#include "logo.hpp"

namespace kellvio {

void logoBefehleEintragen(Befehlsregister& befehle) {
    befehle.eintragen({"logo_laden",
                       {{"url", Argtyp::Text}, {"breitePunkte", Argtyp::U32}},
                       Faden::Arbeiter,
                       [](const Argumente& argumente) -> Antwort {
                           auto text = logoLaden(argumente.text("url"), argumente.u32("breitePunkte"),
                                                 logoSpeicher());
                           if (!text) return Fehler{text.fehler()};
                           // On success the Base64 command goes to the page as a JSON string.
                           return Json(std::move(text).wert());
                       }});
}

}  // namespace kellvio
