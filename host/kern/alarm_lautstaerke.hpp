#pragma once
// Reading, raising and restoring the system volume. Each routine opens its own connection on a
// fresh short-lived thread and waits for it, so a failing sound system cannot take the caller
// down with it; the adapter's connect time limit bounds the wait.
#include <optional>

#include "alarm_audio.hpp"

namespace kellvio {

// The level an alarm needs at least; a higher one is left alone.
inline constexpr double anhebeZiel = 0.6;

std::optional<Lautstaerkestand> lautstaerkeLesen(SystemLautstaerke& system);

// Unmutes and lifts the level to the target. Returns the state from before, or no value when
// it could not be read or nothing could be changed (nothing will be restored then).
std::optional<Lautstaerkestand> lautstaerkeAnheben(SystemLautstaerke& system);

// Writes the saved levels back to the saved device, then its muting if that worked.
bool lautstaerkeZuruecksetzen(SystemLautstaerke& system, const Lautstaerkestand& stand);

}  // namespace kellvio
