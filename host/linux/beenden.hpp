#pragma once
#include <gtk/gtk.h>

#include <functional>

namespace kellvio::linux {

// Asks "Wirklich beenden?" in a box of its own; the event loop keeps running meanwhile.
// bestaetigt runs only when the user chooses "Beenden". The box belongs to `haupt` (may be null)
// and stands above it: a main window kept on top while an order rings would hide it otherwise.
void beendenFragen(GtkWindow* haupt, std::function<void()> bestaetigt);

}  // namespace kellvio::linux
