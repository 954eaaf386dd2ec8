#pragma once
// One connection to the sound server (PulseAudio, or PipeWire's Pulse service) with its own
// event thread. Every wait is bounded: a hung server gives an error, never a blocked caller.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ergebnis.hpp"

namespace kellvio::linux {

inline constexpr std::chrono::milliseconds pulseZeitgrenze{3000};

class PulseVerbindung {
public:
    // Any thread but the connection's own. `server` empty: the desktop's default server.
    static Ergebnis<std::shared_ptr<PulseVerbindung>> oeffnen(
        const std::string& server, const char* zweck, std::chrono::milliseconds grenze = pulseZeitgrenze);
    // Any thread but the connection's own event thread (so never from a pa_* callback).
    ~PulseVerbindung();
    PulseVerbindung(const PulseVerbindung&) = delete;
    PulseVerbindung& operator=(const PulseVerbindung&) = delete;

    // Holds the event thread's lock; every pa_* call on this connection's objects needs it.
    class Sperre {
    public:
        explicit Sperre(PulseVerbindung& verbindung);
        ~Sperre();
        Sperre(const Sperre&) = delete;
        Sperre& operator=(const Sperre&) = delete;

    private:
        pa_threaded_mainloop* schleife_;
    };

    // The following under Sperre.
    [[nodiscard]] pa_context* kontext() const { return kontext_; }
    [[nodiscard]] bool intakt() const;
    // Wakes a waiter; for callbacks that change what it waits for.
    void wecken() const;
    // Waits until `fertig` holds, the connection breaks, or the limit passes. Returns fertig().
    bool warten(const std::function<bool()>& fertig, std::chrono::milliseconds grenze = pulseZeitgrenze);
    // Runs an operation to its end within the limit; takes the reference. False when it did not
    // complete (cancelled then, so its callback never runs late).
    bool abwarten(pa_operation* vorgang, std::chrono::milliseconds grenze = pulseZeitgrenze);

private:
    PulseVerbindung() = default;

    pa_threaded_mainloop* schleife_ = nullptr;
    pa_context* kontext_ = nullptr;
};

}  // namespace kellvio::linux
