#pragma once
// Sound output on the sound server: an output is one connection, a player one playback stream
// on the default sink with its own volume. Alarm thread only, unless noted.
#include <string>

#include "alarm_audio.hpp"

namespace kellvio::linux {

class PulseAudioSystem final : public AudioSystem {
public:
    // `server` empty: the desktop's default server (PULSE_SERVER, the user's session).
    explicit PulseAudioSystem(std::string server = {}) : server_(std::move(server)) {}
    Ergebnis<std::unique_ptr<AudioAusgabe>> oeffnen() override;

private:
    std::string server_;
};

}  // namespace kellvio::linux
