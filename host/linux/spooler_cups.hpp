#pragma once
// The print spooler on Linux: CUPS through libcups. Raw jobs (application/vnd.cups-raw) reach
// the queue's backend byte for byte. Every object belongs to the worker thread that made it and
// holds its own connection to cupsd; nothing is shared between calls.
#include "druck_spooler.hpp"

namespace kellvio::linux {

class CupsSpooler final : public Spooler {
public:
    Ergebnis<std::vector<Spoolerdrucker>> auflisten() override;
    std::optional<std::string> standardname() override;
    std::unique_ptr<Druckerzugang> oeffnen(const std::string& name) override;
};

}  // namespace kellvio::linux
