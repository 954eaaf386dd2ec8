// The core's sockets on POSIX (netz_sockel.hpp).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "netz_sockel.hpp"

namespace kellvio {

namespace {

// Sets or clears O_NONBLOCK while keeping the other status flags; false when either fcntl call
// fails.
bool blockierend(SockelGriff fd, bool an) {
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, an ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

// 1 ready, 0 limit passed, -1 error; a signal does not cut the wait short.
int bereitWarten(SockelGriff fd, bool schreiben, std::chrono::steady_clock::time_point ende) {
    pollfd warten{fd, static_cast<short>(schreiben ? POLLOUT : POLLIN), 0};
    while (true) {
        // restMs gives the time left until ende. After EINTR the loop polls again with whatever
        // remains, so the overall limit still holds.
        int ergebnis = ::poll(&warten, 1, restMs(ende));
        if (ergebnis >= 0) return ergebnis > 0 ? 1 : 0;
        if (errno != EINTR) return -1;
    }
}

}  // namespace

// POSIX sockets need no start-up step, so this does nothing.
void netzStarten() {}

void sockelSchliessen(SockelGriff fd) { ::close(fd); }

// Accepts only literal addresses, IPv4 tried before IPv6. A host name yields nullopt without any
// lookup.
std::optional<Netzadresse> zahlenadresse(const std::string& host, std::uint16_t port) {
    sockaddr_in v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        return Netzadresse::aus(&v4, sizeof v4);
    }
    sockaddr_in6 v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        return Netzadresse::aus(&v6, sizeof v6);
    }
    return std::nullopt;
}

// Resolves through getaddrinfo for either family and keeps only the first result. The port goes in
// as a numeric string, hence AI_NUMERICSERV.
std::optional<Netzadresse> nameAufloesen(const std::string& host, std::uint16_t port) {
    addrinfo hinweis{};
    hinweis.ai_family = AF_UNSPEC;
    hinweis.ai_socktype = SOCK_STREAM;
    hinweis.ai_flags = AI_NUMERICSERV;
    addrinfo* roh = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hinweis, &roh) != 0 || roh == nullptr)
        return std::nullopt;
    // Taken before freeaddrinfo releases the list that roh->ai_addr points into.
    Netzadresse erste = Netzadresse::aus(roh->ai_addr, roh->ai_addrlen);
    ::freeaddrinfo(roh);
    return erste;
}

Netzadresse ipv4Adresse(std::uint32_t adresse, std::uint16_t port) {
    sockaddr_in ziel{};
    ziel.sin_family = AF_INET;
    ziel.sin_port = htons(port);
    ziel.sin_addr.s_addr = htonl(adresse);
    return Netzadresse::aus(&ziel, sizeof ziel);
}

// A connected UDP socket gets its own address from the routing table; nothing is sent.
std::optional<std::uint32_t> eigeneIpv4Adresse(std::uint32_t ziel, std::uint16_t port) {
    Sockel udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!udp) return std::nullopt;
    sockaddr_in irgendwo{};
    irgendwo.sin_family = AF_INET;
    // Binding to the zero address with port 0 lets the kernel choose. The UDP connect below only
    // fixes the route, and getsockname then shows the local address picked for ziel.
    if (::bind(udp.fd(), reinterpret_cast<const sockaddr*>(&irgendwo), sizeof irgendwo) != 0)
        return std::nullopt;
    const Netzadresse route = ipv4Adresse(ziel, port);
    if (::connect(udp.fd(), route.als<sockaddr>(), route.laenge) != 0) return std::nullopt;
    sockaddr_in eigene{};
    socklen_t laenge = sizeof eigene;
    if (::getsockname(udp.fd(), reinterpret_cast<sockaddr*>(&eigene), &laenge) != 0) return std::nullopt;
    if (eigene.sin_family != AF_INET) return std::nullopt;
    // Returned in host byte order, matching what ipv4Adresse takes.
    return ntohl(eigene.sin_addr.s_addr);
}

// Connects non-blocking so the wait can be bounded by frist; success shows as writability with
// SO_ERROR at zero. Afterwards the socket is switched back to blocking mode. Every failure returns
// an empty Sockel.
Sockel tcpVerbinden(const Netzadresse& ziel, std::chrono::milliseconds frist) {
    const sockaddr* adresse = ziel.als<sockaddr>();
    Sockel sockel(::socket(adresse->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sockel) return {};
    // A connect that completes at once, for example to a local peer, skips the wait.
    if (::connect(sockel.fd(), adresse, ziel.laenge) != 0) {
        if (errno != EINPROGRESS) return {};
        if (bereitWarten(sockel.fd(), true, std::chrono::steady_clock::now() + frist) != 1) return {};
        int fehler = 0;
        socklen_t groesse = sizeof fehler;
        if (::getsockopt(sockel.fd(), SOL_SOCKET, SO_ERROR, &fehler, &groesse) != 0 || fehler != 0) return {};
    }
    if (!blockierend(sockel.fd(), true)) return {};
    return sockel;
}

bool allesSenden(SockelGriff fd, std::span<const std::uint8_t> daten) {
    while (!daten.empty()) {
        // MSG_NOSIGNAL: a peer that drops the connection must give an error, not kill the process.
        const auto gesendet = ::send(fd, daten.data(), daten.size(), MSG_NOSIGNAL);
        if (gesendet < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // send may take only part of the data; the rest goes out in the next round.
        daten = daten.subspan(static_cast<std::size_t>(gesendet));
    }
    return true;
}

// Returns the number of bytes read, 0 when the peer has closed, or -1 on error or when frist
// passes with nothing to read.
std::ptrdiff_t empfangen(SockelGriff fd, std::span<std::uint8_t> puffer, std::chrono::milliseconds frist) {
    const auto ende = std::chrono::steady_clock::now() + frist;
    while (true) {
        // Waiting with poll rather than a receive timeout on the socket keeps both systems'
        // adapters alike (Winsock leaves a socket undefined after a timed-out recv).
        if (bereitWarten(fd, false, ende) != 1) return -1;
        const auto gelesen = ::recv(fd, puffer.data(), puffer.size(), 0);
        if (gelesen >= 0) return gelesen;
        if (errno != EINTR) return -1;
    }
}

std::ptrdiff_t bereitesEmpfangen(SockelGriff fd, std::span<std::uint8_t> puffer) {
    // Returns at once: -1 with EAGAIN or EWOULDBLOCK when nothing is waiting.
    return ::recv(fd, puffer.data(), puffer.size(), MSG_DONTWAIT);
}

void sendefristSetzen(SockelGriff fd, std::chrono::milliseconds frist) {
    timeval wert{};
    // Example: 2500 ms becomes 2 s and 500000 µs.
    wert.tv_sec = static_cast<time_t>(frist.count() / 1000);
    wert.tv_usec = static_cast<suseconds_t>(frist.count() % 1000 * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wert, sizeof wert);
}

// Turns off Nagle's algorithm so small writes leave at once instead of being batched.
void ohneVerzoegerung(SockelGriff fd) {
    int an = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &an, sizeof an);
}

// Half-closes the connection: the peer sees end of stream while this side can still receive.
void sendeseiteSchliessen(SockelGriff fd) { ::shutdown(fd, SHUT_WR); }

}  // namespace kellvio
