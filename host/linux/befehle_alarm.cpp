#include <memory>
#include <system_error>

#include "alarm_modul.hpp"
#include "befehle.hpp"
#include "module.hpp"

namespace kellvio::gtk {

namespace {

// Lives until the process ends; the quit path leaves through quick_exit without tearing it down.
std::unique_ptr<AlarmModul> modul;

// The quit waits this long at most for the alarm thread to put a raised volume back.
constexpr std::chrono::milliseconds beendenWartezeit{3500};

}  // namespace

bool alarmThreadStarten() {
    try {
        modul = std::make_unique<AlarmModul>();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void alarmBefehleEintragen(Befehlsregister& befehle, Hauptschleife& hauptschleife) {
    if (modul) modul->befehleEintragen(befehle, hauptschleife);
}

void alarmStoppenSenden() {
    if (modul) modul->stoppenVorDemBeenden(beendenWartezeit);
}

}  // namespace kellvio::gtk
