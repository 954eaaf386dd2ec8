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

// At start, before anything is spawned: children this process already has were spawned by the
// image a restart replaced (its web and network processes). Nobody else knows them, so without
// this they would end as zombies for as long as the new program runs. Each is reaped by a GLib
// child watch once it ends. Returns how many it took on.
int kinderDesAltenProgrammsAbholen();

}  // namespace kellvio::linux
