#pragma once
// lebenszeichen, app_version, tray_status: the program's own short commands.
namespace kellvio {

class Befehlsregister;
class Trayanzeige;
class Waechter;

// The services must outlive the registry.
void appBefehleEintragen(Befehlsregister& befehle, Waechter& waechter, Trayanzeige& tray);

}  // namespace kellvio
