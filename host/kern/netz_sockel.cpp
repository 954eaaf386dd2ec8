#include "netz_sockel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kellvio {

Sockel::~Sockel() {
    if (fd_ >= 0) ::close(fd_);
}

Sockel& Sockel::operator=(Sockel&& anderer) noexcept {
    if (this != &anderer) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = anderer.fd_;
        anderer.fd_ = -1;
    }
    return *this;
}

Sockel tcpVerbinden(const sockaddr* ziel, unsigned laenge, std::chrono::milliseconds frist) {
    Sockel sockel(::socket(ziel->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sockel) return {};
    if (::connect(sockel.fd(), ziel, laenge) != 0) {
        if (errno != EINPROGRESS) return {};
        const auto ende = std::chrono::steady_clock::now() + frist;
        pollfd warten{sockel.fd(), POLLOUT, 0};
        while (true) {
            // Rounded up: a truncated wait would give up to a millisecond before the limit.
            auto rest = std::chrono::ceil<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
            if (rest.count() <= 0) return {};
            int bereit = ::poll(&warten, 1, static_cast<int>(rest.count()));
            if (bereit > 0) break;
            if (bereit == 0 || errno != EINTR) return {};
        }
        int fehler = 0;
        socklen_t groesse = sizeof fehler;
        if (::getsockopt(sockel.fd(), SOL_SOCKET, SO_ERROR, &fehler, &groesse) != 0 || fehler != 0) return {};
    }
    int flags = ::fcntl(sockel.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(sockel.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
    return sockel;
}

}  // namespace kellvio
