/*
 * Registers the register request, which forwards address, path, key and body to tresiloAnfrage and
 * answers with its status and text as a JSON object.
 */
#include "kasse_befehle.hpp"

#include "befehle.hpp"
#include "tresilo.hpp"
#include "uebergaben.hpp"

namespace kellvio {

void kasseBefehleEintragen(Befehlsregister& befehle, Uebergaben& uebergaben) {
    befehle.eintragen({"tresilo_anfrage",
                       {{"adresse", Argtyp::Text},
                        {"pfad", Argtyp::Text},
                        {"schluessel", Argtyp::TextOderNull},
                        {"inhalt", Argtyp::TextOderNull}},
                       Faden::Arbeiter,
                       [&uebergaben](const Argumente& a) -> Antwort {
                           // The mark is held until the lambda returns, so the request counts as
                           // running for the whole network wait.
                           Uebergaben::Marke marke(uebergaben);
                           if (!marke.zugelassen()) return Fehler{std::string(kUebergabeBeimBeenden)};
                           auto antwort =
                               tresiloAnfrage({a.text("adresse"), a.text("pfad"),
                                               a.textOderNull("schluessel"), a.textOderNull("inhalt")});
                           // Only a failed call becomes an error; otherwise status and text are
                           // passed on as they came.
                           if (!antwort) return Fehler{antwort.fehler()};
                           return Json{{"status", antwort.wert().status}, {"text", antwort.wert().text}};
                       }});
}

}  // namespace kellvio
