// The core's sockets on Winsock 2 (netz_sockel.hpp).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>

#include "netz_sockel.hpp"

namespace kellvio {

namespace {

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

// Handles not inherited by child processes, like SOCK_CLOEXEC.
Sockel neuerSockel(int familie, int art, int protokoll, DWORD flags) {
    netzStarten();
    return Sockel(::WSASocketW(familie, art, protokoll, nullptr, 0, flags | WSA_FLAG_NO_HANDLE_INHERIT));
}

}  // namespace

// Winsock answers every call with an error until WSAStartup ran in the process.
void netzStarten() { static const Winsock winsock; }

void sockelSchliessen(SockelGriff fd) { ::closesocket(fd); }

std::optional<Netzadresse> zahlenadresse(const std::string& host, std::uint16_t port) {
    netzStarten();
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

std::optional<Netzadresse> nameAufloesen(const std::string& host, std::uint16_t port) {
    netzStarten();  // getaddrinfo is a Winsock call too
    addrinfo hinweis{};
    hinweis.ai_family = AF_UNSPEC;
    hinweis.ai_socktype = SOCK_STREAM;
    hinweis.ai_flags = AI_NUMERICSERV;
    addrinfo* roh = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hinweis, &roh) != 0 || roh == nullptr)
        return std::nullopt;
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
    Sockel udp = neuerSockel(AF_INET, SOCK_DGRAM, IPPROTO_UDP, 0);
    if (!udp) return std::nullopt;
    sockaddr_in irgendwo{};
    irgendwo.sin_family = AF_INET;
    if (::bind(udp.fd(), reinterpret_cast<const sockaddr*>(&irgendwo), sizeof irgendwo) != 0)
        return std::nullopt;
    const Netzadresse route = ipv4Adresse(ziel, port);
    if (::connect(udp.fd(), route.als<sockaddr>(), static_cast<int>(route.laenge)) != 0) return std::nullopt;
    sockaddr_in eigene{};
    int laenge = sizeof eigene;
    if (::getsockname(udp.fd(), reinterpret_cast<sockaddr*>(&eigene), &laenge) != 0) return std::nullopt;
    if (eigene.sin_family != AF_INET) return std::nullopt;
    return ntohl(eigene.sin_addr.s_addr);
}

Sockel tcpVerbinden(const Netzadresse& ziel, std::chrono::milliseconds frist) {
    const sockaddr* adresse = ziel.als<sockaddr>();
    Sockel sockel = neuerSockel(adresse->sa_family, SOCK_STREAM, IPPROTO_TCP, WSA_FLAG_OVERLAPPED);
    if (!sockel || !blockierend(sockel.fd(), false)) return {};
    if (::connect(sockel.fd(), adresse, static_cast<int>(ziel.laenge)) != 0) {
        if (::WSAGetLastError() != WSAEWOULDBLOCK) return {};
        if (bereitWarten(sockel.fd(), true, std::chrono::steady_clock::now() + frist) != 1) return {};
        int fehler = 0;
        int groesse = sizeof fehler;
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
        // Winsock raises no signal for a dropped connection; send simply fails.
        const auto gesendet =
            ::send(fd, reinterpret_cast<const char*>(daten.data()), static_cast<int>(stueck), 0);
        if (gesendet < 0) return false;  // Winsock calls are not cut short by signals
        daten = daten.subspan(static_cast<std::size_t>(gesendet));
    }
    return true;
}

std::ptrdiff_t empfangen(SockelGriff fd, std::span<std::uint8_t> puffer, std::chrono::milliseconds frist) {
    // Waiting with select rather than a receive timeout on the socket: after a timed-out recv
    // Winsock leaves the socket in an undefined state, and the print goes on with it.
    if (bereitWarten(fd, false, std::chrono::steady_clock::now() + frist) != 1) return -1;
    const auto stueck = std::min<std::size_t>(puffer.size(), INT_MAX);
    const auto gelesen = ::recv(fd, reinterpret_cast<char*>(puffer.data()), static_cast<int>(stueck), 0);
    return gelesen >= 0 ? gelesen : -1;
}

std::ptrdiff_t bereitesEmpfangen(SockelGriff fd, std::span<std::uint8_t> puffer) {
    // Winsock has no MSG_DONTWAIT: only what the socket already holds is asked for, so the
    // blocking recv returns at once.
    u_long wartend = 0;
    if (::ioctlsocket(fd, FIONREAD, &wartend) != 0 || wartend == 0) return 0;
    const auto stueck = std::min<std::size_t>({puffer.size(), std::size_t{INT_MAX}, std::size_t{wartend}});
    return ::recv(fd, reinterpret_cast<char*>(puffer.data()), static_cast<int>(stueck), 0);
}

void sendefristSetzen(SockelGriff fd, std::chrono::milliseconds frist) {
    const DWORD wert = static_cast<DWORD>(frist.count());
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&wert), sizeof wert);
}

void ohneVerzoegerung(SockelGriff fd) {
    int an = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&an), sizeof an);
}

void sendeseiteSchliessen(SockelGriff fd) { ::shutdown(fd, SD_SEND); }

}  // namespace kellvio
