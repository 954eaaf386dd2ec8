/*
 * Keeps one reload time; each crash within sixty seconds of it doubles the wait, clamped to
 * 1000–60000 ms.
 */
#include "neustartbremse.hpp"

#include <algorithm>

namespace kellvio {

std::chrono::milliseconds Neustartbremse::wartezeit(Zeitpunkt jetzt) {
    bool erholt = !letzteNeuladung_ || jetzt - *letzteNeuladung_ >= stabil;
    zuletzt_ =
        erholt ? std::chrono::milliseconds(0) : std::clamp(zuletzt_ * 2, ersteWiederholung, hoechstens);
    letzteNeuladung_ = jetzt + zuletzt_;
    return zuletzt_;
}

}  // namespace kellvio
