#pragma once
// Wires the alarm sound engine to PulseAudio and owns the alarm thread "alarm". One per process;
// tests build their own with private services.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "alarm.hpp"
#include "alarm_maschine.hpp"

namespace kellvio::linux {

class PulseAudioSystem;
class PulseLautstaerke;

struct AlarmOptionen {
    std::string pulseServer;                          // empty: the desktop's sound server
    std::function<void(std::string_view)> protokoll;  // empty: the host log (stderr)
    std::chrono::milliseconds pruefAbstand = AlarmMaschine::pruefAbstand;
};

class AlarmModul {
public:
    // Any thread. Starts the alarm thread; throws std::system_error when it cannot start.
    explicit AlarmModul(AlarmOptionen optionen = {});
    // Closes the channel and waits for the alarm thread (it drains what is queued first).
    ~AlarmModul();
    AlarmModul(const AlarmModul&) = delete;
    AlarmModul& operator=(const AlarmModul&) = delete;

    // Main thread: the quit path. aktiv false and Stoppen; then waits at most `grenze` for the
    // alarm thread to silence the sound and put a raised volume back.
    void stoppenVorDemBeenden(std::chrono::milliseconds grenze);

    Alarm& alarm() { return alarm_; }
    SystemLautstaerke& lautstaerke();

private:
    std::shared_ptr<AlarmKanal> kanal_;
    Alarm alarm_;
    std::unique_ptr<PulseAudioSystem> audio_;
    std::unique_ptr<PulseLautstaerke> lautstaerke_;
    std::unique_ptr<AlarmMaschine> maschine_;
    std::thread faden_;
};

}  // namespace kellvio::linux
