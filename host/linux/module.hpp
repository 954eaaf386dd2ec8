#pragma once
// Each host module registers its commands here; main.cpp calls them once before the loop runs.
namespace kellvio {
class Befehlsregister;
class Hauptschleife;
}  // namespace kellvio

namespace kellvio::gtk {

// Printing and printer search (spooler through CUPS, raw TCP). befehle_druck.cpp
void druckBefehleEintragen(Befehlsregister& befehle);

// Alarm sound engine, window and power control, secret store. befehle_alarm.cpp
// alarmThreadStarten runs first; false ends the start with "Alarm-Thread konnte nicht starten".
bool alarmThreadStarten();
void alarmBefehleEintragen(Befehlsregister& befehle, Hauptschleife& hauptschleife);
// The quit path: aktiv false and Stoppen to the alarm thread, without waiting.
void alarmStoppenSenden();

}  // namespace kellvio::gtk
