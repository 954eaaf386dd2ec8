#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "abrufer_curl.hpp"
#include "aktualisierung.hpp"
#include "aktualisierung_befehle.hpp"
#include "aktualisierung_einstellungen.hpp"
#include "autostart_xdg.hpp"
#include "befehle.hpp"
#include "neustart.hpp"
#include "version.hpp"

namespace kellvio::linux {

namespace {

std::optional<std::string> umgebung(const char* name) {
    const char* wert = std::getenv(name);
    if (wert == nullptr || *wert == '\0') return std::nullopt;
    return std::string(wert);
}

Aktualisierungseinstellungen einstellungen(bool automation, std::optional<std::string>& zertifikate) {
    Aktualisierungseinstellungen e{updateManifestAdresse, updateOeffentlicherSchluessel, updatePlattform,
                                   programmVersion};
    if (!automation) return e;
    auto manifest = umgebung("KELLVIO_TEST_UPDATE_MANIFEST");
    if (!manifest || !loopbackAdresse(*manifest)) return e;
    e.manifestAdresse = *manifest;
    e.oeffentlicherSchluessel = umgebung("KELLVIO_TEST_UPDATE_SCHLUESSEL").value_or("");
    zertifikate = umgebung("KELLVIO_TEST_UPDATE_ZERTIFIKAT");
    return e;
}

}  // namespace

Aktualisierungsmodul::Aktualisierungsmodul(Aufruf aufruf, bool automation)
    : programm_(eigenerProgrammpfad().value_or(std::filesystem::path())) {
    if (aufruf.argv != nullptr) argumente_.assign(aufruf.argv, aufruf.argv + aufruf.argc);
    std::optional<std::string> zertifikate;
    auto e = einstellungen(automation, zertifikate);
    abrufer_ = std::make_unique<CurlAbrufer>(zertifikate);
    aktualisierer_ = std::make_unique<Aktualisierer>(e, *abrufer_, programm_);
}

Status Aktualisierungsmodul::neuStarten() const {
    if (programm_.empty()) return Fehler{"Neustart fehlgeschlagen: Programmpfad unbekannt"};
    return kellvio::linux::neuStarten(programm_, argumente_);
}

void aktualisierungBefehleEintragen(Befehlsregister& befehle, Aktualisierungsmodul& modul) {
    befehle.eintragen({"update_pruefen", {}, Faden::Arbeiter, [&modul](const Argumente&) -> Antwort {
                           return modul.aktualisierer().pruefen();
                       }});
    befehle.eintragen({"update_installieren",
                       {{"version", Argtyp::Text}},
                       Faden::Arbeiter,
                       [&modul](const Argumente& a) -> Antwort {
                           return modul.aktualisierer().installieren(a.text("version"));
                       }});
    befehle.eintragen({"neu_starten", {}, Faden::Hauptschleife, [&modul](const Argumente&) -> Antwort {
                           return Fehler{modul.neuStarten().fehler()};
                       }});
}

}  // namespace kellvio::linux
