#pragma once
// The network search: which hosts of the PC's own /24 network accept connections on a port.
// A plain port scan; printers and the register program are found the same way.
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kellvio {

inline constexpr std::size_t kSuchstapel = 64;
inline constexpr std::chrono::milliseconds kSuchfrist{400};

// The network side of the search. Implementations are called from many threads at once.
class Suchnetz {
public:
    virtual ~Suchnetz() = default;
    // The PC's own address on its default route, nullopt when there is none.
    virtual std::optional<sockaddr_storage> eigeneAdresse() = 0;
    // True when a TCP connection to (adresse, port) opens within the search's time limit.
    // adresse is an IPv4 address in host byte order.
    virtual bool lauscht(std::uint32_t adresse, std::uint16_t port) = 0;
};

// Sockets of this machine. The route lookup "connects" a UDP socket to a documentation address
// (192.0.2.1): that sends nothing, it only lets the kernel pick the outgoing address.
class PosixSuchnetz final : public Suchnetz {
public:
    std::optional<sockaddr_storage> eigeneAdresse() override;
    bool lauscht(std::uint32_t adresse, std::uint16_t port) override;
};

// The candidates a.b.c.1 to a.b.c.254 around the own address, or none when it is not a usable
// IPv4 address (IPv6, loopback, 0.x.x.x).
std::vector<std::uint32_t> suchkandidaten(const sockaddr_storage& eigene);

std::string punktschreibweise(std::uint32_t adresse);

// drucker_suchen: the listening hosts as dotted-decimal texts, ascending. Never fails.
std::vector<std::string> druckerSuchen(std::uint16_t port, Suchnetz& netz);

}  // namespace kellvio
