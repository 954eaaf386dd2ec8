#pragma once
#include <functional>

namespace kellvio::linux {

// Asks "Wirklich beenden?" in a box of its own; the event loop keeps running meanwhile.
// bestaetigt runs only when the user chooses "Beenden".
void beendenFragen(std::function<void()> bestaetigt);

}  // namespace kellvio::linux
