#pragma once
// alarm_starten, alarm_stoppen, ton_abspielen, lautstaerke_pruefen. The sound itself runs on the
// alarm thread; the first three only send to it, so they stay short on the main thread.
// lautstaerke_pruefen reads the volume on a worker thread.
namespace kellvio {

class Alarm;
class Befehlsregister;
class Fenstersteuerung;
class SystemLautstaerke;

// The services must outlive the registry. The window is brought forward with an alarm.
void klangBefehleEintragen(Befehlsregister& befehle, Alarm& alarm, SystemLautstaerke& lautstaerke,
                           Fenstersteuerung& fenster);

}  // namespace kellvio
