/*
 * Wires the self-updater into the Linux host. The constructor reads the settings, builds the curl
 * client and the Aktualisierer that uses it, and keeps the program path and arguments. The
 * registered commands reach the updater through the module. neu_starten first notes the restart
 * and then starts the quit, so the restart itself happens later, in neustartNachDemBeenden.
 */
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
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
    // An empty variable counts as unset.
    if (wert == nullptr || *wert == '\0') return std::nullopt;
    return std::string(wert);
}

Aktualisierungseinstellungen einstellungen(bool automation, std::optional<std::string>& zertifikate) {
    Aktualisierungseinstellungen e{updateManifestAdresse, updateOeffentlicherSchluessel, updatePlattform,
                                   programmVersion, std::nullopt};
    if (!automation) return e;
    auto manifest = umgebung("KELLVIO_TEST_UPDATE_MANIFEST");
    // Test settings apply only with automation and a manifest address that loopbackAdresse
    // accepts; otherwise the built-in settings stay.
    if (!manifest || !loopbackAdresse(*manifest)) return e;
    e.manifestAdresse = *manifest;
    e.oeffentlicherSchluessel = umgebung("KELLVIO_TEST_UPDATE_SCHLUESSEL").value_or("");
    zertifikate = umgebung("KELLVIO_TEST_UPDATE_ZERTIFIKAT");
    // Small limits let the tests meet an endless and a dripping download in seconds.
    auto bytes = umgebung("KELLVIO_TEST_UPDATE_HOECHSTBYTES");
    auto frist = umgebung("KELLVIO_TEST_UPDATE_FRIST_MS");
    // Both limits must be set to replace the defaults. Text that is not a number reads as 0.
    if (bytes && frist) {
        e.grenzen = Downloadgrenzen{std::strtoull(bytes->c_str(), nullptr, 10),
                                    std::chrono::milliseconds(std::strtoll(frist->c_str(), nullptr, 10))};
    }
    return e;
}

}  // namespace

Aktualisierungsmodul::Aktualisierungsmodul(Aufruf aufruf, bool automation)
    : programm_(eigenerProgrammpfad().value_or(std::filesystem::path())) {
    // The arguments are copied into strings, so the restart does not depend on argv staying valid.
    if (aufruf.argv != nullptr) argumente_.assign(aufruf.argv, aufruf.argv + aufruf.argc);
    std::optional<std::string> zertifikate;
    auto e = einstellungen(automation, zertifikate);
    // abrufer_ is declared before aktualisierer_, so the client is built first and destroyed last,
    // outliving the updater it is passed to.
    abrufer_ = std::make_unique<CurlAbrufer>(zertifikate);
    aktualisierer_ = std::make_unique<Aktualisierer>(e, *abrufer_, programm_);
}

Status Aktualisierungsmodul::neustartVormerken() {
    if (programm_.empty()) return Fehler{"Neustart fehlgeschlagen: Programmpfad unbekannt"};
    // What can be checked before the quit is checked now, while the page can still show it; the
    // quit itself cannot be taken back.
    if (::access(programm_.c_str(), X_OK) != 0)
        return Fehler{std::string("Neustart fehlgeschlagen: ") + std::strerror(errno)};
    neustartVorgemerkt_ = true;
    return erfolg();
}

std::optional<std::string> Aktualisierungsmodul::neustartNachDemBeenden() const {
    // Without a noted restart, nothing is started and nothing is reported.
    if (!neustartVorgemerkt_) return std::nullopt;
    return neuStarten(programm_, argumente_).fehler();
}

void aktualisierungBefehleEintragen(Befehlsregister& befehle, Aktualisierungsmodul& modul,
                                    std::function<void()> beenden) {
    befehle.eintragen({"update_pruefen", {}, Faden::Arbeiter, [&modul](const Argumente&) -> Antwort {
                           return modul.aktualisierer().pruefen();
                       }});
    befehle.eintragen({"update_installieren",
                       {{"version", Argtyp::Text}},
                       Faden::Arbeiter,
                       [&modul](const Argumente& a) -> Antwort {
                           return modul.aktualisierer().installieren(a.text("version"));
                       }});
    befehle.eintragen({"neu_starten",
                       {},
                       Faden::Hauptschleife,
                       [&modul, beenden = std::move(beenden)](const Argumente&) -> Antwort {
                           // A failed check answers the command with the error, and the program
                           // keeps running. beenden is called only after the restart is noted.
                           auto vorgemerkt = modul.neustartVormerken();
                           if (!vorgemerkt) return Fehler{vorgemerkt.fehler()};
                           beenden();
                           return Json(nullptr);
                       }});
}

}  // namespace kellvio::linux
