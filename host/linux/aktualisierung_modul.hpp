#pragma once
// Self-update and restart: the commands update_pruefen and update_installieren (worker threads)
// and neu_starten (main thread). The restart takes the program's orderly quit path (hand-overs in
// flight awaited, a raised volume put back) and starts the new image only after the loop ended.
#include <functional>
#include <optional>
#include <string>

namespace kellvio {
class Befehlsregister;
}

namespace kellvio::linux {

// argv is kept for the restart; automation lets the test harness point the updater at its own
// loopback server, key, certificate and download limits (KELLVIO_TEST_UPDATE_*), and nothing
// else does.
// beenden starts the quit path; neu_starten calls it once the restart is due.
void aktualisierungBefehleEintragen(Befehlsregister& befehle, int argc, char** argv, bool automation,
                                    const std::function<void()>& beenden);

// After the main loop has ended: the new image replaces this process when neu_starten asked for
// it. Returns the failure's text when that did not work, nothing when no restart was asked for.
std::optional<std::string> neustartNachDemBeenden();

}  // namespace kellvio::linux
