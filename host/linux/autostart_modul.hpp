#pragma once
// Start at log-in: the commands autostart_aktiv and autostart_setzen, and the start hook's step.
namespace kellvio {
class Befehlsregister;
}

namespace kellvio::linux {

void autostartBefehleEintragen(Befehlsregister& befehle);

// Start hook: switches the entry on unless the user switched it off; a failure is logged only.
void autostartBeimStart();

}  // namespace kellvio::linux
