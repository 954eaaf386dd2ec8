#include "fenster.hpp"

#include "alarm.hpp"

namespace kellvio {

void fensterNachVorne(Fenstersteuerung& fenster, bool an) {
    if (!an) {
        fenster.freigeben();
        return;
    }
    fenster.hervorholen();
    fenster.nachschiebenNach(zweiterDurchgang);
}

void fensterObenHalten(Fenstersteuerung& fenster, const Alarm& alarm) {
    // aktiv() takes and releases the alarm lock before the window is touched.
    if (alarm.aktiv()) fenster.nachschieben();
}

}  // namespace kellvio
