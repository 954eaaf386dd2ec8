#include "netz_sockel.hpp"

#include "netz_system.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>

namespace kellvio {

namespace {

// Rounded up: a truncated wait would give up a millisecond before the limit.
int restMs(std::chrono::steady_clock::time_point ende) {
    auto rest = std::chrono::ceil<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    return rest.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(rest.count(), INT_MAX));
}

#ifdef _WIN32

class Winsock {
public:
    Winsock() {
        WSADATA daten{};
        gestartet_ = ::WSAStartup(MAKEWORD(2, 2), &daten) == 0;
    }
    ~Winsock() {
        if (gestartet_) ::WSACleanup();
    }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;

private:
    bool gestartet_ = false;
};

void schliessen(SockelGriff fd) { ::closesocket(fd); }

bool blockierend(SockelGriff fd, bool an) {
    u_long nichtBlockierend = an ? 0 : 1;
    return ::ioctlsocket(fd, FIONBIO, &nichtBlockierend) == 0;
}

// select, not WSAPoll: WSAPoll of older Windows versions never reports a refused connect.
// One socket never reaches FD_SETSIZE. 1 ready, 0 limit passed, -1 error.
int bereitWarten(SockelGriff fd, bool schreiben, std::chrono::steady_clock::time_point ende) {
    fd_set bereit;
    fd_set fehler;
    FD_ZERO(&bereit);
    FD_ZERO(&fehler);
    FD_SET(fd, &bereit);
    FD_SET(fd, &fehler);
    const int ms = restMs(ende);
    timeval frist{ms / 1000, ms % 1000 * 1000};
    int ergebnis = ::select(0, schreiben ? nullptr : &bereit, schreiben ? &bereit : nullptr, &fehler, &frist);
    return ergebnis > 0 ? 1 : ergebnis;
}

#else

void schliessen(SockelGriff fd) { ::close(fd); }

bool blockierend(SockelGriff fd, bool an) {
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, an ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

// 1 ready, 0 limit passed, -1 error; a signal does not cut the wait short.
int bereitWarten(SockelGriff fd, bool schreiben, std::chrono::steady_clock::time_point ende) {
    pollfd warten{fd, static_cast<short>(schreiben ? POLLOUT : POLLIN), 0};
    while (true) {
        int ergebnis = ::poll(&warten, 1, restMs(ende));
        if (ergebnis >= 0) return ergebnis > 0 ? 1 : 0;
        if (errno != EINTR) return -1;
    }
}

#endif

Sockel offenerSockel(int familie) {
#ifdef _WIN32
    // Not inherited by child processes, like SOCK_CLOEXEC.
    return Sockel(::WSASocketW(familie, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                               WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
#else
    return Sockel(::socket(familie, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
#endif
}

bool verbindetNoch() {
#ifdef _WIN32
    return ::WSAGetLastError() == WSAEWOULDBLOCK;
#else
    return errno == EINPROGRESS;
#endif
}

bool unterbrochen() {
#ifdef _WIN32
    return false;  // Winsock calls are not cut short by signals
#else
    return errno == EINTR;
#endif
}

}  // namespace

void netzStarten() {
#ifdef _WIN32
    static const Winsock winsock;
#endif
}

Sockel::~Sockel() {
    if (fd_ != kKeinSockel) schliessen(fd_);
}

Sockel& Sockel::operator=(Sockel&& anderer) noexcept {
    if (this != &anderer) {
        if (fd_ != kKeinSockel) schliessen(fd_);
        fd_ = anderer.fd_;
        anderer.fd_ = kKeinSockel;
    }
    return *this;
}

Sockel udpSockel() {
    netzStarten();
#ifdef _WIN32
    return Sockel(::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
#else
    return Sockel(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
#endif
}

Sockel tcpVerbinden(const sockaddr* ziel, unsigned laenge, std::chrono::milliseconds frist) {
    netzStarten();
    Sockel sockel = offenerSockel(ziel->sa_family);
    if (!sockel) return {};
#ifdef _WIN32
    if (!blockierend(sockel.fd(), false)) return {};
#endif
    if (::connect(sockel.fd(), ziel, static_cast<socklen_t>(laenge)) != 0) {
        if (!verbindetNoch()) return {};
        if (bereitWarten(sockel.fd(), true, std::chrono::steady_clock::now() + frist) != 1) return {};
        int fehler = 0;
        socklen_t groesse = sizeof fehler;
        if (::getsockopt(sockel.fd(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&fehler), &groesse) !=
                0 ||
            fehler != 0)
            return {};
    }
    if (!blockierend(sockel.fd(), true)) return {};
    return sockel;
}

bool allesSenden(SockelGriff fd, std::span<const std::uint8_t> daten) {
    while (!daten.empty()) {
        const auto stueck = std::min<std::size_t>(daten.size(), INT_MAX);
#ifdef _WIN32
        // Winsock raises no signal for a dropped connection; send simply fails.
        const auto gesendet =
            ::send(fd, reinterpret_cast<const char*>(daten.data()), static_cast<int>(stueck), 0);
#else
        // MSG_NOSIGNAL: a peer that drops the connection must give an error, not kill the process.
        const auto gesendet = ::send(fd, daten.data(), stueck, MSG_NOSIGNAL);
#endif
        if (gesendet < 0) {
            if (unterbrochen()) continue;
            return false;
        }
        daten = daten.subspan(static_cast<std::size_t>(gesendet));
    }
    return true;
}

std::ptrdiff_t empfangen(SockelGriff fd, std::span<std::uint8_t> puffer, std::chrono::milliseconds frist) {
    const auto ende = std::chrono::steady_clock::now() + frist;
    while (true) {
        // Waiting with select/poll rather than a receive timeout on the socket: after a timed-out
        // recv Winsock leaves the socket in an undefined state, and the print goes on with it.
        if (bereitWarten(fd, false, ende) != 1) return -1;
        const auto stueck = std::min<std::size_t>(puffer.size(), INT_MAX);
#ifdef _WIN32
        const auto gelesen = ::recv(fd, reinterpret_cast<char*>(puffer.data()), static_cast<int>(stueck), 0);
#else
        const auto gelesen = ::recv(fd, puffer.data(), stueck, 0);
#endif
        if (gelesen >= 0) return gelesen;
        if (!unterbrochen()) return -1;
    }
}

std::ptrdiff_t bereitesEmpfangen(SockelGriff fd, std::span<std::uint8_t> puffer) {
    const auto stueck = std::min<std::size_t>(puffer.size(), INT_MAX);
#ifdef _WIN32
    // Winsock has no MSG_DONTWAIT: only what the socket already holds is asked for, so the
    // blocking recv returns at once.
    u_long wartend = 0;
    if (::ioctlsocket(fd, FIONREAD, &wartend) != 0 || wartend == 0) return 0;
    return ::recv(fd, reinterpret_cast<char*>(puffer.data()),
                  static_cast<int>(std::min<std::size_t>(stueck, wartend)), 0);
#else
    return ::recv(fd, puffer.data(), stueck, MSG_DONTWAIT);
#endif
}

void sendefristSetzen(SockelGriff fd, std::chrono::milliseconds frist) {
#ifdef _WIN32
    const DWORD wert = static_cast<DWORD>(frist.count());
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&wert), sizeof wert);
#else
    timeval wert{};
    wert.tv_sec = static_cast<time_t>(frist.count() / 1000);
    wert.tv_usec = static_cast<suseconds_t>(frist.count() % 1000 * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wert, sizeof wert);
#endif
}

void ohneVerzoegerung(SockelGriff fd) {
    int an = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&an), sizeof an);
}

void sendeseiteSchliessen(SockelGriff fd) {
#ifdef _WIN32
    ::shutdown(fd, SD_SEND);
#else
    ::shutdown(fd, SHUT_WR);
#endif
}

}  // namespace kellvio
