#pragma once
// "--dienst ws://127.0.0.1:PORT" and "--drucker tcp:127.0.0.1:PORT": scripts/demo points the
// program at its simulators with these. The Web UI gets them in its start page address, the same
// way a browser page gets them, and the watchdog's reload keeps them.
#include <gtk/gtk.h>

#include "hauptfenster.hpp"

namespace kellvio::linux {

// Adds both options to the command line. A refused address ends the start with status 2 and a
// German line on standard error, before any window exists. `optionen` must outlive the run.
void startadressenEintragen(GApplication* anwendung, Fensteroptionen& optionen);

}  // namespace kellvio::linux
