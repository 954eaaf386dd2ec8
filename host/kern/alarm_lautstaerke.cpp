#include "alarm_lautstaerke.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

namespace kellvio {

namespace {

// Runs `arbeit` on a thread of its own and waits. An exception inside, or a thread that cannot
// be started, counts as "no result".
template <class Arbeit>
auto aufKurzemFaden(Arbeit arbeit) -> decltype(arbeit()) {
    decltype(arbeit()) ergebnis{};
    try {
        std::thread faden([&] {
            try {
                ergebnis = arbeit();
            } catch (...) {
                ergebnis = {};
            }
        });
        faden.join();
    } catch (const std::system_error&) {
        return {};
    }
    return ergebnis;
}

std::optional<Lautstaerkestand> anhebenIn(LautstaerkeSitzung& sitzung) {
    auto vorher = sitzung.lesen();
    if (!vorher) return std::nullopt;
    bool geaendert = false;
    bool gescheitert = false;
    auto merken = [&](bool ok) { (ok ? geaendert : gescheitert) = true; };
    if (vorher->stumm) merken(sitzung.stummSetzen(vorher->geraet, false));
    double pegel = vorher->pegel();
    if (pegel < anhebeZiel) {
        // Scaled as a whole so the balance between the channels stays as the user set it.
        std::vector<double> kanaele = vorher->kanaele;
        for (double& kanal : kanaele) kanal = pegel > 0 ? kanal * anhebeZiel / pegel : anhebeZiel;
        merken(sitzung.pegelSetzen(vorher->geraet, kanaele));
    }
    // Whatever was changed must be put back later, even when the other step failed: an unmuted
    // PC whose level could not be raised is muted again after the alarm.
    if (gescheitert && !geaendert) return std::nullopt;
    return vorher;
}

}  // namespace

// The sound server allows more than 100 %; the level the Web UI reads stays within 0 to 1.
double Lautstaerkestand::pegel() const {
    return kanaele.empty() ? 0.0 : std::clamp(*std::max_element(kanaele.begin(), kanaele.end()), 0.0, 1.0);
}

std::optional<Lautstaerkestand> lautstaerkeLesen(SystemLautstaerke& system) {
    return aufKurzemFaden([&]() -> std::optional<Lautstaerkestand> {
        auto sitzung = system.verbinden();
        return sitzung ? sitzung->lesen() : std::nullopt;
    });
}

std::optional<Lautstaerkestand> lautstaerkeAnheben(SystemLautstaerke& system) {
    return aufKurzemFaden([&]() -> std::optional<Lautstaerkestand> {
        auto sitzung = system.verbinden();
        return sitzung ? anhebenIn(*sitzung) : std::nullopt;
    });
}

bool lautstaerkeZuruecksetzen(SystemLautstaerke& system, const Lautstaerkestand& stand) {
    return aufKurzemFaden([&] {
        auto sitzung = system.verbinden();
        if (!sitzung || !sitzung->pegelSetzen(stand.geraet, stand.kanaele)) return false;
        return sitzung->stummSetzen(stand.geraet, stand.stumm);
    });
}

}  // namespace kellvio
