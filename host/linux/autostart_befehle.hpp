#pragma once
// Start at log-in: the commands autostart_aktiv and autostart_setzen.
namespace kellvio {
class Autostart;
class Befehlsregister;
}  // namespace kellvio

namespace kellvio::linux {

// The entry must outlive the registry.
void autostartBefehleEintragen(Befehlsregister& befehle, Autostart& autostart);

}  // namespace kellvio::linux
