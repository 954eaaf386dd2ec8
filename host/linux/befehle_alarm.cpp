#include "befehle.hpp"
#include "module.hpp"

namespace kellvio::gtk {

bool alarmThreadStarten() { return true; }
void alarmBefehleEintragen(Befehlsregister& /*befehle*/, Hauptschleife& /*hauptschleife*/) {}
void alarmStoppenSenden() {}

}  // namespace kellvio::gtk
