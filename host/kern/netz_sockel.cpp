#include "netz_sockel.hpp"

namespace kellvio {

Sockel::~Sockel() {
    if (fd_ != kKeinSockel) sockelSchliessen(fd_);
}

Sockel& Sockel::operator=(Sockel&& anderer) noexcept {
    if (this != &anderer) {
        if (fd_ != kKeinSockel) sockelSchliessen(fd_);
        fd_ = anderer.fd_;
        anderer.fd_ = kKeinSockel;
    }
    return *this;
}

}  // namespace kellvio
