/*
 * Copies a system address into a Netzadresse, gives the milliseconds left until a deadline, and
 * closes a Sockel's handle when it is destroyed or move-assigned.
 */
#include "netz_sockel.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kellvio {

Netzadresse Netzadresse::aus(const void* adresse, std::size_t laenge) {
    Netzadresse ziel;
    laenge = std::min(laenge, ziel.roh.size());
    std::memcpy(ziel.roh.data(), adresse, laenge);
    ziel.laenge = static_cast<unsigned>(laenge);
    return ziel;
}

int restMs(std::chrono::steady_clock::time_point ende) {
    auto rest = std::chrono::ceil<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    return rest.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(rest.count(), INT_MAX));
}

Sockel::~Sockel() {
    if (fd_ != kKeinSockel) sockelSchliessen(fd_);
}

Sockel& Sockel::operator=(Sockel&& anderer) noexcept {
    if (this != &anderer) {
        // Closes the handle this socket already holds before it takes over the other's, so no
        // handle is leaked or closed twice.
        if (fd_ != kKeinSockel) sockelSchliessen(fd_);
        fd_ = anderer.fd_;
        anderer.fd_ = kKeinSockel;
    }
    return *this;
}

}  // namespace kellvio
