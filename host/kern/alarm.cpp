#include "alarm.hpp"

namespace kellvio {

// A message the alarm thread can no longer take (the process is ending) is dropped on purpose.
void Alarm::starten(Starten befehl) {
    aktivSetzen(true);
    (void)kanal_->senden(std::move(befehl));
}

void Alarm::stoppen(std::function<void()> erledigt) {
    aktivSetzen(false);
    (void)kanal_->senden(Stoppen{std::move(erledigt)});
}

void Alarm::abspielen(Abspielen befehl) { (void)kanal_->senden(std::move(befehl)); }

bool Alarm::aktiv() const {
    std::lock_guard lock(sperre_);
    return aktiv_;
}

void Alarm::aktivSetzen(bool wert) {
    std::lock_guard lock(sperre_);
    aktiv_ = wert;
}

}  // namespace kellvio
