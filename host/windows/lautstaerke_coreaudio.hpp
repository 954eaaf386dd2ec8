#pragma once
// The master volume and muting of Windows' default playback device (eRender, eConsole) through
// Core Audio. Any thread: each session initialises COM for the multithreaded apartment on the
// thread that opened it and is used and dropped there, so the main thread's apartment is never
// touched.
#include "alarm_audio.hpp"

namespace kellvio::windows {

class CoreAudioLautstaerke final : public SystemLautstaerke {
public:
    // nullptr when there is no default playback device or its volume cannot be reached.
    std::unique_ptr<LautstaerkeSitzung> verbinden() override;
};

}  // namespace kellvio::windows
