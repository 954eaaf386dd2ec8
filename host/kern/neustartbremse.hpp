#pragma once
// When to reload a page whose web process ended on its own (crash, out of memory): at once the
// first time, since every second without the page is a second without orders; then, while it
// keeps crashing, waiting longer each time so a page that dies on load cannot spin the PC.
#include <chrono>
#include <optional>

namespace kellvio {

class Neustartbremse {
public:
    using Zeitpunkt = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::milliseconds ersteWiederholung{1000};
    static constexpr std::chrono::milliseconds hoechstens{60000};
    // A page that stays up this long after its reload counts as recovered.
    static constexpr std::chrono::seconds stabil{60};

    // The wait before the reload for an end at `jetzt`.
    std::chrono::milliseconds wartezeit(Zeitpunkt jetzt);

private:
    std::optional<Zeitpunkt> letzteNeuladung_;
    std::chrono::milliseconds zuletzt_{0};
};

}  // namespace kellvio
