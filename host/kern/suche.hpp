#pragma once
// The network search: which hosts of the PC's own /24 network accept connections on a port.
// A plain port scan; printers and the register program are found the same way.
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
    // The PC's own IPv4 address on its default route (host byte order), nullopt when there is
    // none or it is not IPv4.
    virtual std::optional<std::uint32_t> eigeneAdresse() = 0;
    // True when a TCP connection to (adresse, port) opens within the search's time limit.
    // adresse is an IPv4 address in host byte order.
    virtual bool lauscht(std::uint32_t adresse, std::uint16_t port) = 0;
};

// The candidates a.b.c.1 to a.b.c.254 around the own IPv4 address, or none when it is not a
// usable one (loopback, 0.x.x.x).
std::vector<std::uint32_t> suchkandidaten(std::uint32_t eigene);

std::string punktschreibweise(std::uint32_t adresse);

// drucker_suchen: the listening hosts as dotted-decimal texts, ascending. Never fails.
std::vector<std::string> druckerSuchen(std::uint16_t port, Suchnetz& netz);

}  // namespace kellvio
