#pragma once
// Self-update and restart: the commands update_pruefen and update_installieren (worker threads)
// and neu_starten (main thread).
namespace kellvio {
class Befehlsregister;
}

namespace kellvio::linux {

// argv is kept for the restart; automation lets the test harness point the updater at its own
// loopback server, key, certificate and download limits (KELLVIO_TEST_UPDATE_*), and nothing
// else does.
void aktualisierungBefehleEintragen(Befehlsregister& befehle, int argc, char** argv, bool automation);

}  // namespace kellvio::linux
