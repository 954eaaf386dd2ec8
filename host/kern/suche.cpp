#include "suche.hpp"

#include <algorithm>
#include <memory>
#include <span>
#include <system_error>
#include <thread>

namespace kellvio {

namespace {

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

std::vector<std::uint32_t> suchkandidaten(std::uint32_t adresse) {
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
