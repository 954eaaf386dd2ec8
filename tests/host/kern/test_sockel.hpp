#pragma once
// Socket pieces of the loopback stand-ins (printer, HTTP servers, register): a listener on a free
// port, a wake-up that ends a wait, and the few raw calls, the same on POSIX and Winsock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "netz_sockel.hpp"
#include "netz_system.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#endif

namespace kellvio::test {

inline int pollen(pollfd* warten, std::size_t anzahl, int ms) {
#ifdef _WIN32
    return ::WSAPoll(warten, static_cast<ULONG>(anzahl), ms);
#else
    return ::poll(warten, anzahl, ms);
#endif
}

inline std::ptrdiff_t rohEmpfangen(SockelGriff fd, void* puffer, std::size_t laenge) {
#ifdef _WIN32
    return ::recv(fd, static_cast<char*>(puffer), static_cast<int>(laenge), 0);
#else
    return ::recv(fd, puffer, laenge, 0);
#endif
}

inline bool rohSenden(SockelGriff fd, const void* daten, std::size_t laenge) {
    return allesSenden(fd, std::span(static_cast<const std::uint8_t*>(daten), laenge));
}

// Ends both directions, which wakes a thread blocked reading on the socket.
inline void beideSeitenBeenden(SockelGriff fd) {
#ifdef _WIN32
    ::shutdown(fd, SD_BOTH);
#else
    ::shutdown(fd, SHUT_RDWR);
#endif
}

// Closing after this resets the connection, as a printer that is switched off mid-job.
inline void mitResetSchliessen(Sockel& sockel) {
    linger hart{1, 0};
    ::setsockopt(sockel.fd(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hart), sizeof hart);
    sockel = Sockel();
}

inline Sockel annehmen(SockelGriff lauscher) {
#ifdef _WIN32
    return Sockel(::accept(lauscher, nullptr, nullptr));
#else
    return Sockel(::accept4(lauscher, nullptr, nullptr, SOCK_CLOEXEC));
#endif
}

inline Sockel tcpSockel() {
    netzStarten();
#ifdef _WIN32
    return Sockel(::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
#else
    return Sockel(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
#endif
}

inline sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    adresse.sin_port = htons(port);
    return adresse;
}

// A connection to 127.0.0.1:port that completes (or not) in the background.
inline Sockel verbindenImHintergrund(std::uint16_t port) {
    Sockel sockel = tcpSockel();
#ifdef _WIN32
    u_long nichtBlockierend = 1;
    ::ioctlsocket(sockel.fd(), FIONBIO, &nichtBlockierend);
#else
    ::fcntl(sockel.fd(), F_SETFL, ::fcntl(sockel.fd(), F_GETFL) | O_NONBLOCK);
#endif
    const sockaddr_in ziel = loopback(port);
    (void)::connect(sockel.fd(), reinterpret_cast<const sockaddr*>(&ziel), sizeof ziel);
    return sockel;
}

// A socket bound to 127.0.0.1 on a free port; listening unless rueckstau is negative.
class Lauscher {
public:
    explicit Lauscher(int rueckstau = 16) : sockel_(tcpSockel()) {
        sockaddr_in adresse = loopback(0);
        socklen_t laenge = sizeof adresse;
        if (!sockel_ || ::bind(sockel_.fd(), reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
            (rueckstau >= 0 && ::listen(sockel_.fd(), rueckstau) != 0) ||
            ::getsockname(sockel_.fd(), reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0) {
            throw std::runtime_error("Lauscher auf 127.0.0.1 nicht möglich");
        }
        port_ = ntohs(adresse.sin_port);
    }
    [[nodiscard]] SockelGriff fd() const { return sockel_.fd(); }
    [[nodiscard]] std::uint16_t port() const { return port_; }

private:
    Sockel sockel_;
    std::uint16_t port_ = 0;
};

// A wake-up for a thread waiting in pollen(): a connected loopback pair instead of a pipe,
// because Winsock polls sockets only.
class Wecker {
public:
    Wecker() {
        Lauscher lauscher(1);
        schreiben_ = tcpVerbinden(ipv4Adresse(INADDR_LOOPBACK, lauscher.port()), std::chrono::seconds(5));
        lesen_ = annehmen(lauscher.fd());
        if (!schreiben_ || !lesen_) throw std::runtime_error("Wecker auf 127.0.0.1 nicht möglich");
    }
    [[nodiscard]] SockelGriff fd() const { return lesen_.fd(); }
    void wecken() const {
        const std::uint8_t byte = 1;
        rohSenden(schreiben_.fd(), &byte, 1);
    }

private:
    Sockel schreiben_;
    Sockel lesen_;
};

}  // namespace kellvio::test
