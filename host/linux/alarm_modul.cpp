/*
 * Builds the alarm stack from PulseAudio output and volume services, then runs alarmSchleife on
 * its own thread, fed through a shared channel. The destructor closes that channel and joins the
 * thread.
 */
#include "alarm_modul.hpp"

#include <pthread.h>

#include <future>

#include "alarm_toene.hpp"
#include "audio_pulse.hpp"
#include "lautstaerke_pulse.hpp"
#include "protokoll.hpp"

namespace kellvio::linux {

AlarmModul::AlarmModul(AlarmOptionen optionen)
    : kanal_(std::make_shared<AlarmKanal>()),
      alarm_(kanal_),
      audio_(std::make_unique<PulseAudioSystem>(optionen.pulseServer)),
      lautstaerke_(std::make_unique<PulseLautstaerke>(optionen.pulseServer)) {
    Protokoll protokoll = optionen.protokoll ? std::move(optionen.protokoll) : Protokoll(protokollZeile);
    maschine_ = std::make_unique<AlarmMaschine>(*audio_, *lautstaerke_, tonDatei, std::move(protokoll));
    // The thread starts last, once maschine_ exists. Its lambda captures this, so it must be
    // joined before any member is destroyed.
    faden_ = std::thread([this, abstand = optionen.pruefAbstand] {
        pthread_setname_np(pthread_self(), "alarm");
        alarmSchleife(*kanal_, *maschine_, abstand);
    });
}

AlarmModul::~AlarmModul() {
    kanal_->schliessen();
    if (faden_.joinable()) faden_.join();
}

SystemLautstaerke& AlarmModul::lautstaerke() { return *lautstaerke_; }

void AlarmModul::stoppenVorDemBeenden(std::chrono::milliseconds grenze) {
    auto fertig = std::make_shared<std::promise<void>>();
    auto gemeldet = fertig->get_future();
    // The promise is shared with the callback, which may still run after the wait below has timed
    // out and this frame is gone.
    alarm_.stoppen([fertig] { fertig->set_value(); });
    (void)gemeldet.wait_for(grenze);
}

}  // namespace kellvio::linux
