#include "suche.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <system_error>
#include <thread>

#include "netz_sockel.hpp"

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

// Probes one batch, one thread per candidate, and keeps the hits in candidate order.
void stapelSondieren(std::span<const std::uint32_t> stapel, std::uint16_t port, Suchnetz& netz,
                     std::vector<std::string>& treffer) {
    auto antworten = std::make_unique<bool[]>(stapel.size());
    {
        std::vector<std::jthread> faeden;
        faeden.reserve(stapel.size());
        for (std::size_t i = 0; i < stapel.size(); ++i) {
            auto sondieren = [&, i] { antworten[i] = netz.lauscht(stapel[i], port); };
            try {
                faeden.emplace_back(sondieren);
            } catch (const std::system_error&) {
                sondieren();  // out of threads: slower, but the search still covers every host
            }
        }
    }  // the jthreads join here
    for (std::size_t i = 0; i < stapel.size(); ++i) {
        if (antworten[i]) treffer.push_back(punktschreibweise(stapel[i]));
    }
}

}  // namespace

std::optional<sockaddr_storage> PosixSuchnetz::eigeneAdresse() {
    Sockel udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!udp) return std::nullopt;
    sockaddr_in irgendwo{};
    irgendwo.sin_family = AF_INET;
    if (::bind(udp.fd(), reinterpret_cast<const sockaddr*>(&irgendwo), sizeof irgendwo) != 0)
        return std::nullopt;
    sockaddr_in ziel = ipv4Ziel(kRoutenziel, kRoutenport);
    if (::connect(udp.fd(), reinterpret_cast<const sockaddr*>(&ziel), sizeof ziel) != 0) return std::nullopt;
    sockaddr_storage eigene{};
    socklen_t laenge = sizeof eigene;
    if (::getsockname(udp.fd(), reinterpret_cast<sockaddr*>(&eigene), &laenge) != 0) return std::nullopt;
    return eigene;
}

bool PosixSuchnetz::lauscht(std::uint32_t adresse, std::uint16_t port) {
    sockaddr_in ziel = ipv4Ziel(adresse, port);
    // Connected is all we need to know; the socket closes at once without sending anything.
    return static_cast<bool>(tcpVerbinden(reinterpret_cast<const sockaddr*>(&ziel), sizeof ziel, kSuchfrist));
}

std::vector<std::uint32_t> suchkandidaten(const sockaddr_storage& eigene) {
    if (eigene.ss_family != AF_INET) return {};
    sockaddr_in v4{};
    std::memcpy(&v4, &eigene, sizeof v4);
    const std::uint32_t adresse = ntohl(v4.sin_addr.s_addr);
    // Loopback leads back to this PC; 0.x.x.x is what a route without a source address yields.
    if (adresse >> 24 == 127 || adresse >> 24 == 0) return {};
    const std::uint32_t netz = adresse & 0xFFFFFF00U;
    std::vector<std::uint32_t> kandidaten;
    kandidaten.reserve(254);
    for (std::uint32_t host = 1; host <= 254; ++host) kandidaten.push_back(netz | host);
    return kandidaten;
}

std::string punktschreibweise(std::uint32_t adresse) {
    return std::to_string(adresse >> 24) + "." + std::to_string((adresse >> 16) & 0xFF) + "." +
           std::to_string((adresse >> 8) & 0xFF) + "." + std::to_string(adresse & 0xFF);
}

std::vector<std::string> druckerSuchen(std::uint16_t port, Suchnetz& netz) {
    auto eigene = netz.eigeneAdresse();
    if (!eigene) return {};
    const auto kandidaten = suchkandidaten(*eigene);
    std::vector<std::string> treffer;
    std::span<const std::uint32_t> rest(kandidaten);
    while (!rest.empty()) {
        auto stapel = rest.first(std::min(kSuchstapel, rest.size()));
        stapelSondieren(stapel, port, netz, treffer);
        rest = rest.subspan(stapel.size());
    }
    return treffer;
}

}  // namespace kellvio
