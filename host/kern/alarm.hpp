#pragma once
// The shared alarm object: the flag `aktiv` and the sending end of the alarm thread's channel.
// Commands only set the flag and queue a message, so they never wait for sound devices.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "alarm_kanal.hpp"

namespace kellvio {

struct Starten {
    std::string ton;
    float lautstaerke = 1.0F;
    bool systemAnheben = false;
};

struct Stoppen {
    // Runs on the alarm thread once the sound is off and the volume put back; may be empty.
    std::function<void()> erledigt;
};

struct Abspielen {
    std::string ton;
    float lautstaerke = 1.0F;
    std::uint64_t wiederholungen = 0;
};

using AlarmBefehl = std::variant<Starten, Stoppen, Abspielen>;
using AlarmKanal = Kanal<AlarmBefehl>;

// Any thread. The lock around `aktiv` is held only to read or write the flag.
class Alarm {
public:
    explicit Alarm(std::shared_ptr<AlarmKanal> kanal) : kanal_(std::move(kanal)) {}

    void starten(Starten befehl);
    void stoppen(std::function<void()> erledigt = {});
    void abspielen(Abspielen befehl);
    [[nodiscard]] bool aktiv() const;

private:
    void aktivSetzen(bool wert);

    std::shared_ptr<AlarmKanal> kanal_;
    mutable std::mutex sperre_;
    bool aktiv_ = false;
};

}  // namespace kellvio
