#pragma once
// Self-update and restart: the commands update_pruefen and update_installieren (worker threads)
// and neu_starten (main thread). The restart takes the program's orderly quit path (hand-overs in
// flight awaited, a raised volume put back) and starts the new image only after the loop ended.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "abrufer_curl.hpp"
#include "aktualisierung.hpp"

namespace kellvio {
class Befehlsregister;
}

namespace kellvio::linux {

// The program's own command line: a restart for an update runs it again with the same arguments.
struct Aufruf {
    int argc = 0;
    char** argv = nullptr;
};

// The updater with its download client, and what a restart needs. Lives as long as the program.
class Aktualisierungsmodul {
public:
    // automation lets the test harness point the updater at its own loopback server, key,
    // certificate and download limits (KELLVIO_TEST_UPDATE_*), and nothing else does.
    Aktualisierungsmodul(Aufruf aufruf, bool automation);

    Aktualisierer& aktualisierer() { return *aktualisierer_; }
    // Notes the restart for the end of the main loop; fails at once where that can be known.
    [[nodiscard]] Status neustartVormerken();
    // After the main loop has ended: the new image replaces this process when a restart was
    // noted. Returns the failure's text when that did not work, nothing when none was noted.
    [[nodiscard]] std::optional<std::string> neustartNachDemBeenden() const;

private:
    std::filesystem::path programm_;
    std::vector<std::string> argumente_;
    std::unique_ptr<CurlAbrufer> abrufer_;
    std::unique_ptr<Aktualisierer> aktualisierer_;
    bool neustartVorgemerkt_ = false;
};

// The module must outlive the registry. beenden starts the quit path; neu_starten calls it once
// the restart is noted.
void aktualisierungBefehleEintragen(Befehlsregister& befehle, Aktualisierungsmodul& modul,
                                    std::function<void()> beenden);

}  // namespace kellvio::linux
