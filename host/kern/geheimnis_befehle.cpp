/*
 * Registers the two secret commands on worker threads. Each lambda holds the store by reference
 * and hands its arguments straight to the checking functions.
 */
#include "geheimnis_befehle.hpp"

#include "befehle.hpp"
#include "geheimnis.hpp"

namespace kellvio {

void geheimnisBefehleEintragen(Befehlsregister& befehle, Geheimnisspeicher& speicher) {
    befehle.eintragen(
        {"geheimnis_lesen", {{"name", Argtyp::Text}}, Faden::Arbeiter, [&speicher](const Argumente& a) {
             return geheimnisLesen(speicher, a.text("name"));
         }});
    befehle.eintragen({"geheimnis_schreiben",
                       {{"name", Argtyp::Text}, {"wert", Argtyp::TextOderNull}},
                       Faden::Arbeiter,
                       [&speicher](const Argumente& a) {
                           // A null wert removes the secret stored under the name.
                           return geheimnisSchreiben(speicher, a.text("name"), a.textOderNull("wert"));
                       }});
}

}  // namespace kellvio
