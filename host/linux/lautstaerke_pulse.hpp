#pragma once
// The default sink's volume and muting: the desktop's master volume slider.
#include <string>

#include "alarm_audio.hpp"

namespace kellvio::linux {

// Any thread; each session is one connection, used on the thread that opened it.
class PulseLautstaerke final : public SystemLautstaerke {
public:
    // `server` empty: the desktop's default server.
    explicit PulseLautstaerke(std::string server = {}) : server_(std::move(server)) {}
    std::unique_ptr<LautstaerkeSitzung> verbinden() override;

private:
    std::string server_;
};

}  // namespace kellvio::linux
