#include "protokoll.hpp"

#include <cstdio>
#include <mutex>

namespace kellvio {

// Writes each line to stderr under one process-wide mutex and flushes at once, so lines from
// several threads never interleave.
void protokollZeile(std::string_view zeile) {
    static std::mutex sperre;
    std::lock_guard lock(sperre);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(zeile.size()), zeile.data());
    std::fflush(stderr);
}

}  // namespace kellvio
