#pragma once
// The one main window "haupt" with its web view. All methods: main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "ui_schema.hpp"

namespace kellvio {
class Befehlsregister;
}

namespace kellvio::linux {

struct Fensteroptionen {
    std::string datenordner;  // per-user data folder; the web view's storage lives below it
    bool automation = false;  // allow WebKitWebDriver to drive the view
    // Loaded first and by the watchdog's reload; carries a demo's addresses (startadressen_option.hpp).
    std::string startseite = uiStartseite;
};

class Hauptfenster {
public:
    Hauptfenster() = default;
    // The window may outlive this object only in GTK's teardown; its signals stop reaching it.
    ~Hauptfenster();
    Hauptfenster(const Hauptfenster&) = delete;
    Hauptfenster& operator=(const Hauptfenster&) = delete;

    // Builds window and web view and loads the Web UI, once. The registry must outlive the window.
    void bauen(GtkApplication* anwendung, const Befehlsregister& befehle, const Fensteroptionen& optionen);

    // The window and its view, or nullptr when they do not exist (yet or any more).
    [[nodiscard]] GtkWindow* fenster() const { return fenster_; }
    [[nodiscard]] WebKitWebView* ansicht() const { return ansicht_; }

    // Recovers a page whose script hangs: a plain reload would wait for that script forever.
    void neuLaden();

private:
    WebKitWebContext* kontextBauen(const Fensteroptionen& optionen);

    GtkWindow* fenster_ = nullptr;
    WebKitWebView* ansicht_ = nullptr;
    WebKitWebContext* kontext_ = nullptr;  // owned by the view; kept to disconnect from it
    bool gebaut_ = false;
    std::string startseite_;
};

}  // namespace kellvio::linux
