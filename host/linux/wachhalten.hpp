#pragma once
#include <gtk/gtk.h>

namespace kellvio::gtk {

// Asks the desktop to keep the system (and with bildschirm the display) awake, replacing the
// previous request. Desktops without a session manager refuse; the station goes on quietly.
void wachhaltenEinrichten(GtkApplication* anwendung);
void wachModusSetzen(bool bildschirm);

}  // namespace kellvio::gtk
