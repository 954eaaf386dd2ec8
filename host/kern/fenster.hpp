#pragma once
// Bringing the main window to the user's attention while an order rings, and letting it go.
#include <chrono>

namespace kellvio {

class Alarm;

// The main window as the engine needs it. Main thread only; a missing window or a request the
// window system refuses is ignored.
class Fenstersteuerung {
public:
    virtual ~Fenstersteuerung() = default;
    // Visible, restored, kept on top, focused, asking for attention until released.
    virtual void hervorholen() = 0;
    // Visible, restored and on top again, without taking the keyboard from another program.
    virtual void nachschieben() = 0;
    // No longer kept on top, no longer asking for attention; stays visible where it is.
    virtual void freigeben() = 0;
    // Runs nachschieben once after `verzoegerung`, on the main thread, without holding it up.
    virtual void nachschiebenNach(std::chrono::milliseconds verzoegerung) = 0;
};

// A window manager may still be busy mapping the window when the first pass ends; the second
// pass half a second later makes sure it ends up on top.
inline constexpr std::chrono::milliseconds zweiterDurchgang{500};

void fensterNachVorne(Fenstersteuerung& fenster, bool an);

// Re-asserts "on top" only while an alarm is active; otherwise the window is left alone.
void fensterObenHalten(Fenstersteuerung& fenster, const Alarm& alarm);

}  // namespace kellvio
