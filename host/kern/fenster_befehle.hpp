#pragma once
// fenster_nach_vorne, fenster_oben_halten, wach_modus: short calls on the main thread.
namespace kellvio {

class Alarm;
class Befehlsregister;
class Fenstersteuerung;
class Wachmodus;

// The services must outlive the registry; the alarm only decides whether "on top" still holds.
void fensterBefehleEintragen(Befehlsregister& befehle, Fenstersteuerung& fenster, const Alarm& alarm,
                             Wachmodus& wachmodus);

}  // namespace kellvio
