/*
 * Sets up the update commands once at start. It records the program path and the original
 * arguments, builds a curl fetcher and an Aktualisierer, and registers the check, install and
 * restart commands. Check and install run on a worker thread. neu_starten runs on the main loop,
 * only marks the restart and calls the quit callback. After the event loop ends,
 * neustartNachDemBeenden starts the recorded program with the same arguments.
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

#include "aktualisierung.hpp"
#include "aktualisierung_einstellungen.hpp"
#include "aktualisierung_modul.hpp"
#include "autostart_xdg.hpp"
#include "befehle.hpp"
#include "curl_abrufer.hpp"
#include "neustart.hpp"
#include "version.hpp"

namespace kellvio::linux {

namespace {

struct Modul {
    std::unique_ptr<CurlAbrufer> abrufer;
    std::unique_ptr<Aktualisierer> aktualisierer;
    std::filesystem::path programm;
    std::vector<std::string> argumente;
    bool neustartVorgemerkt = false;
};

// Lives until the process ends or is replaced.
Modul modul;

std::optional<std::string> umgebung(const char* name) {
    const char* wert = std::getenv(name);
    if (wert == nullptr || *wert == '\0') return std::nullopt;
    return std::string(wert);
}

// Test overrides apply only in automation mode and only when the manifest address is a loopback
// one; otherwise the built-in address, key and platform are used unchanged.
Aktualisierungseinstellungen einstellungen(bool automation, std::optional<std::string>& zertifikate) {
    Aktualisierungseinstellungen e{updateManifestAdresse, updateOeffentlicherSchluessel, updatePlattform,
                                   programmVersion, std::nullopt};
    if (!automation) return e;
    auto manifest = umgebung("KELLVIO_TEST_UPDATE_MANIFEST");
    if (!manifest || !loopbackAdresse(*manifest)) return e;
    e.manifestAdresse = *manifest;
    // A missing test key becomes an empty string, not the built-in key.
    e.oeffentlicherSchluessel = umgebung("KELLVIO_TEST_UPDATE_SCHLUESSEL").value_or("");
    zertifikate = umgebung("KELLVIO_TEST_UPDATE_ZERTIFIKAT");
    // Small limits let the tests meet an endless and a dripping download in seconds.
    auto bytes = umgebung("KELLVIO_TEST_UPDATE_HOECHSTBYTES");
    auto frist = umgebung("KELLVIO_TEST_UPDATE_FRIST_MS");
    // Both limits must be set to take effect; strtoull and strtoll give 0 for text that is not a
    // number.
    if (bytes && frist) {
        e.grenzen = Downloadgrenzen{std::strtoull(bytes->c_str(), nullptr, 10),
                                    std::chrono::milliseconds(std::strtoll(frist->c_str(), nullptr, 10))};
    }
    return e;
}

}  // namespace

void aktualisierungBefehleEintragen(Befehlsregister& befehle, int argc, char** argv, bool automation,
                                    const std::function<void()>& beenden) {
    // An unknown path is kept as an empty path, which neu_starten later refuses.
    modul.programm = eigenerProgrammpfad().value_or(std::filesystem::path());
    // The whole argv, program name included, is kept for the restart.
    modul.argumente.assign(argv, argv + argc);
    std::optional<std::string> zertifikate;
    auto e = einstellungen(automation, zertifikate);
    modul.abrufer = std::make_unique<CurlAbrufer>(zertifikate);
    modul.aktualisierer = std::make_unique<Aktualisierer>(e, *modul.abrufer, modul.programm);

    befehle.eintragen({"update_pruefen", {}, Faden::Arbeiter, [](const Argumente&) -> Antwort {
                           return modul.aktualisierer->pruefen();
                       }});
    befehle.eintragen(
        {"update_installieren",
         {{"version", Argtyp::Text}},
         Faden::Arbeiter,
         [](const Argumente& a) -> Antwort { return modul.aktualisierer->installieren(a.text("version")); }});
    befehle.eintragen({"neu_starten", {}, Faden::Hauptschleife, [beenden](const Argumente&) -> Antwort {
                           if (modul.programm.empty())
                               return Fehler{"Neustart fehlgeschlagen: Programmpfad unbekannt"};
                           // What can be checked before the quit is checked now, while the page
                           // can still show it; the quit itself cannot be taken back.
                           if (::access(modul.programm.c_str(), X_OK) != 0)
                               return Fehler{std::string("Neustart fehlgeschlagen: ") + std::strerror(errno)};
                           // Set before beenden, so the flag is already in place when the event
                           // loop has ended and neustartNachDemBeenden reads it.
                           modul.neustartVorgemerkt = true;
                           beenden();
                           return Json(nullptr);
                       }});
}

std::optional<std::string> neustartNachDemBeenden() {
    // Without a marked restart nothing happens; otherwise the result is neuStarten's error text,
    // if it has one.
    if (!modul.neustartVorgemerkt) return std::nullopt;
    return neuStarten(modul.programm, modul.argumente).fehler();
}

}  // namespace kellvio::linux
