#pragma once
// The one main window "haupt" with its web view. All functions here: main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "ui_schema.hpp"

namespace kellvio {
class Befehlsregister;
}

namespace kellvio::linux {

struct Hauptfenster {
    GtkWindow* fenster = nullptr;
    WebKitWebView* ansicht = nullptr;
};

struct Fensteroptionen {
    std::string datenordner;  // per-user data folder; the web view's storage lives below it
    bool automation = false;  // allow WebKitWebDriver to drive the view
    // Loaded first and by the watchdog's reload; carries a demo's addresses (startadressen_option.hpp).
    std::string startseite = uiStartseite;
};

// Builds window and web view, loads the Web UI. The registry must outlive the window.
void hauptfensterBauen(GtkApplication* anwendung, const Befehlsregister& befehle,
                       const Fensteroptionen& optionen);

// The main window, or nullptr when it does not exist (yet or any more).
Hauptfenster* hauptfensterFinden();

// Recovers a page whose script hangs: a plain reload would wait for that script forever.
void oberflaecheNeuLaden();

}  // namespace kellvio::linux
