#pragma once
// Restarts the process in place after an update: the single-instance name is handed back first,
// so the new program takes it instead of handing over to the one it replaces. Main thread.
#include <filesystem>
#include <string>
#include <vector>

#include "ergebnis.hpp"

namespace kellvio::linux {

// Returns only when the restart failed.
Status neuStarten(const std::filesystem::path& programm, const std::vector<std::string>& argumente);

}  // namespace kellvio::linux
