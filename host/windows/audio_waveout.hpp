#pragma once
// Sound output through waveOut on the default output device (WAVE_MAPPER). Each player is one
// waveOut stream with its own samples, already scaled to its volume (waveOut's own volume acts
// on the whole program), and Windows mixes the streams. Alarm thread only.
#include "alarm_audio.hpp"

namespace kellvio::windows {

class WaveOutAudioSystem final : public AudioSystem {
public:
    // Fails with the system's text when no output device can take 16-bit mono PCM.
    Ergebnis<std::unique_ptr<AudioAusgabe>> oeffnen() override;
};

}  // namespace kellvio::windows
