#include "suchnetz_sockel.hpp"

#include "netz_sockel.hpp"
#include "netz_system.hpp"

namespace kellvio {

namespace {

// Reserved for documentation (RFC 5737): never a real host, so the lookup points nowhere real.
constexpr std::uint32_t kRoutenziel = 0xC0000201;  // 192.0.2.1
constexpr std::uint16_t kRoutenport = 80;

sockaddr_in ipv4Ziel(std::uint32_t adresse, std::uint16_t port) {
    sockaddr_in ziel{};
    ziel.sin_family = AF_INET;
    ziel.sin_port = htons(port);
    ziel.sin_addr.s_addr = htonl(adresse);
    return ziel;
}

}  // namespace

std::optional<std::uint32_t> SockelSuchnetz::eigeneAdresse() {
    Sockel udp = udpSockel();
    if (!udp) return std::nullopt;
    sockaddr_in irgendwo{};
    irgendwo.sin_family = AF_INET;
    if (::bind(udp.fd(), reinterpret_cast<const sockaddr*>(&irgendwo), sizeof irgendwo) != 0)
        return std::nullopt;
    sockaddr_in ziel = ipv4Ziel(kRoutenziel, kRoutenport);
    if (::connect(udp.fd(), reinterpret_cast<const sockaddr*>(&ziel), sizeof ziel) != 0) return std::nullopt;
    sockaddr_in eigene{};
    socklen_t laenge = sizeof eigene;
    if (::getsockname(udp.fd(), reinterpret_cast<sockaddr*>(&eigene), &laenge) != 0) return std::nullopt;
    if (eigene.sin_family != AF_INET) return std::nullopt;
    return ntohl(eigene.sin_addr.s_addr);
}

bool SockelSuchnetz::lauscht(std::uint32_t adresse, std::uint16_t port) {
    sockaddr_in ziel = ipv4Ziel(adresse, port);
    // Connected is all we need to know; the socket closes at once without sending anything.
    return static_cast<bool>(tcpVerbinden(reinterpret_cast<const sockaddr*>(&ziel), sizeof ziel, kSuchfrist));
}

}  // namespace kellvio
