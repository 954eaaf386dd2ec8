#pragma once
// Small helpers for the printing tests: run a tool without a shell, and see whether the private
// test environment is there.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace kellvio::test {

// Runs argv[0] from PATH with the given arguments, output discarded; returns its exit code.
inline int ausfuehren(const std::vector<std::string>& argv) {
    std::vector<char*> zeiger;
    zeiger.reserve(argv.size() + 1);
    for (const auto& teil : argv) zeiger.push_back(const_cast<char*>(teil.c_str()));
    zeiger.push_back(nullptr);
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int fehler = posix_spawnp(&pid, zeiger[0], &aktionen, nullptr, zeiger.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    if (fehler != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when CUPS_SERVER points into the private environment of scripts/testenv: tests that add
// queues must never touch the machine's own cupsd.
inline bool privatesCups() {
    const char* umgebung = std::getenv("KELLVIO_TESTENV");
    const char* server = std::getenv("CUPS_SERVER");
    return umgebung != nullptr && server != nullptr && *umgebung != '\0' &&
           std::string_view(server).starts_with(std::string(umgebung) + "/");
}

}  // namespace kellvio::test
