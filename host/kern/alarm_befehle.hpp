#pragma once
// The host commands of sound, window, power and secrets. All run on the main thread and only
// do short work: sound goes to the alarm thread, the volume is read on a thread of its own.
#include <functional>

namespace kellvio {

class Alarm;
class Befehlsregister;
class Fenstersteuerung;
class Geheimnisspeicher;
class SystemLautstaerke;

struct AlarmDienste {
    Alarm& alarm;
    SystemLautstaerke& lautstaerke;
    Fenstersteuerung& fenster;
    Geheimnisspeicher& geheimnisse;
    // Keeps the system (and with true the display) awake; must not block the main thread.
    std::function<void(bool bildschirm)> wachModus;
};

// Registers alarm_starten, alarm_stoppen, ton_abspielen, lautstaerke_pruefen,
// fenster_nach_vorne, fenster_oben_halten, wach_modus, geheimnis_lesen, geheimnis_schreiben.
// The services must outlive the registry.
void alarmBefehleEintragen(Befehlsregister& befehle, const AlarmDienste& dienste);

}  // namespace kellvio
