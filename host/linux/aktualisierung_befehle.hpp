#pragma once
// Self-update and restart: the commands update_pruefen and update_installieren (worker threads)
// and neu_starten (main thread).
#include <filesystem>
#include <memory>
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
    // automation lets the test harness point the updater at its own loopback server, key and
    // certificate (KELLVIO_TEST_UPDATE_*), and nothing else does.
    Aktualisierungsmodul(Aufruf aufruf, bool automation);

    Aktualisierer& aktualisierer() { return *aktualisierer_; }
    // Starts the program again with its own arguments; returns only when that failed.
    [[nodiscard]] Status neuStarten() const;

private:
    std::filesystem::path programm_;
    std::vector<std::string> argumente_;
    std::unique_ptr<CurlAbrufer> abrufer_;
    std::unique_ptr<Aktualisierer> aktualisierer_;
};

// The module must outlive the registry.
void aktualisierungBefehleEintragen(Befehlsregister& befehle, Aktualisierungsmodul& modul);

}  // namespace kellvio::linux
