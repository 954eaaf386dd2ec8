#pragma once
#include <functional>

namespace kellvio {

// The one door to the main (event-loop) thread. Adapters implement it on the GUI toolkit's loop.
class Hauptschleife {
public:
    virtual ~Hauptschleife() = default;
    // Runs the task later on the main thread; callable from any thread; never waits.
    virtual void posten(std::function<void()> aufgabe) = 0;
};

}  // namespace kellvio
