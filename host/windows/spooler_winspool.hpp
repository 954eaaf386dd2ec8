#pragma once
// The Windows print spooler through winspool: the printer list, RAW jobs "kellvio Bon" with
// the job watch, and the readiness check. Every object belongs to the worker thread that made it
// and holds its own printer handle; nothing is shared between calls.
#include <cstdint>

#include "druck_spooler.hpp"

namespace kellvio::windows {

class WinspoolSpooler final : public Spooler {
public:
    Ergebnis<std::vector<Spoolerdrucker>> auflisten() override;
    std::optional<std::string> standardname() override;
    std::unique_ptr<Druckerzugang> oeffnen(const std::string& name) override;
};

// The Status and Attributes bits of PRINTER_INFO_2W in the core's words, so that the first
// matching row of the status table gives the text: "use offline" before paper out, and so on.
Druckerzustand druckerzustandAus(std::uint32_t status, std::uint32_t attribute);

// The Status bits of JOB_INFO_1W: printed or complete is done, an error, offline, paper out,
// a blocked device queue or a call for the user is failed, anything else is still running.
Auftragslage auftragslageAus(std::uint32_t status);

}  // namespace kellvio::windows
