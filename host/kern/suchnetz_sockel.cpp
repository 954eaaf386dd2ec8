#include "suchnetz_sockel.hpp"

#include "netz_sockel.hpp"

namespace kellvio {

namespace {

// Reserved for documentation (RFC 5737): never a real host, so the lookup points nowhere real.
constexpr std::uint32_t kRoutenziel = 0xC0000201;  // 192.0.2.1
constexpr std::uint16_t kRoutenport = 80;

}  // namespace

std::optional<std::uint32_t> SockelSuchnetz::eigeneAdresse() {
    return eigeneIpv4Adresse(kRoutenziel, kRoutenport);
}

bool SockelSuchnetz::lauscht(std::uint32_t adresse, std::uint16_t port) {
    // Connected is all we need to know; the socket closes at once without sending anything.
    return static_cast<bool>(tcpVerbinden(ipv4Adresse(adresse, port), kSuchfrist));
}

}  // namespace kellvio
