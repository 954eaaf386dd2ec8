#pragma once
// What the alarm engine needs from the platform's sound system: an output with players, and the
// system volume of the default output device. Adapters implement these; tests use fakes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ergebnis.hpp"
#include "wav.hpp"

namespace kellvio {

// A playback queue with its own volume, mixed with the other players of its output.
// Owned and called by the alarm thread; destroying it stops the sound at once, mid-sound.
class Spieler {
public:
    virtual ~Spieler() = default;
    // False once it has nothing left to play: a finite queue played out, or its output broke.
    // A looping player on a working output always plays.
    [[nodiscard]] virtual bool spielt() = 0;
};

// An open connection to the default output device. Alarm thread only. Players it made stay
// valid after it is gone: a test sound may finish while a new output takes over.
class AudioAusgabe {
public:
    virtual ~AudioAusgabe() = default;
    // Plays `klang` the given number of times back to back (no value: without end, no gap),
    // at `lautstaerke`, a linear factor 0 … 1 on the samples.
    virtual Ergebnis<std::unique_ptr<Spieler>> spielen(const Klang& klang,
                                                       std::optional<std::uint64_t> wiederholungen,
                                                       float lautstaerke) = 0;
};

// Alarm thread only. Opening must give up after a bounded time when the sound system hangs.
class AudioSystem {
public:
    virtual ~AudioSystem() = default;
    // The error is the sound system's own text; it ends up in the log line.
    virtual Ergebnis<std::unique_ptr<AudioAusgabe>> oeffnen() = 0;
};

// The volume of one output device. Levels are on the scale desktop sliders show, 0 … 1.
struct Lautstaerkestand {
    std::string geraet;           // the device it was read from: a restore goes back to this one
    std::vector<double> kanaele;  // per channel, so a restore keeps the balance exactly
    bool stumm = false;

    [[nodiscard]] double pegel() const;
};

// One connection to the sound system, used on the thread that opened it and then dropped.
class LautstaerkeSitzung {
public:
    virtual ~LautstaerkeSitzung() = default;
    // The default output device; no value when there is none or it cannot be read.
    virtual std::optional<Lautstaerkestand> lesen() = 0;
    virtual bool pegelSetzen(const std::string& geraet, const std::vector<double>& kanaele) = 0;
    virtual bool stummSetzen(const std::string& geraet, bool stumm) = 0;
};

// Any thread; the engine calls it from short-lived threads of its own and waits for them.
class SystemLautstaerke {
public:
    virtual ~SystemLautstaerke() = default;
    // nullptr when no sound system answers within the adapter's time limit.
    virtual std::unique_ptr<LautstaerkeSitzung> verbinden() = 0;
};

}  // namespace kellvio
