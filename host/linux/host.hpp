#pragma once
// The one owner of the host's modules: main loop door, worker pool, command registry, watchdog,
// alarm sound, window control, secret store, tray and keep-awake. Commands and modules live and
// die together with it. Main thread only, except where a member says otherwise.
#include <gtk/gtk.h>

#include <string>

#include "alarm_modul.hpp"
#include "arbeiterpool.hpp"
#include "befehle.hpp"
#include "fenster_gtk.hpp"
#include "geheimnis_secret.hpp"
#include "gtk_hauptschleife.hpp"
#include "hauptfenster.hpp"
#include "netzdruck.hpp"
#include "protokoll.hpp"
#include "tray.hpp"
#include "uebergaben.hpp"
#include "wachhalten.hpp"
#include "waechter.hpp"

namespace kellvio::linux {

// The program's own command line: a restart for an update runs it again with the same arguments.
struct Aufruf {
    int argc = 0;
    char** argv = nullptr;
};

class Host {
public:
    // Starts the alarm thread (std::system_error when it cannot) and registers every command.
    Host(Fensteroptionen fenster, Aufruf aufruf, AlarmOptionen alarm = {});
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    [[nodiscard]] const Befehlsregister& befehle() const { return befehle_; }

    // Start options of the command line fill these in before GTK's "startup" (startadressen_option.hpp).
    Fensteroptionen& fensterOptionen() { return fensterOptionen_; }

    // GTK "startup", before the loop handles its first event: window, tray, keep-awake and
    // watchdog. Returns the start failure in our words, or an empty text.
    std::string starten(GtkApplication* anwendung);

    // The quit path: the alarm falls silent and a raised volume is put back, documents being
    // handed to a printer get a moment to arrive whole, then the loop ends. SIGTERM (logout,
    // shutdown, a service manager) and the restart after an update take the same path.
    void beenden(GtkApplication* anwendung);

private:
    // Every command group, one line each (befehle_app.cpp).
    void befehleEintragen(const Aufruf& aufruf);

    // Before the registry: print commands running on workers count in it until the process ends.
    Uebergaben uebergaben_;
    Statusgedaechtnis druckerAntworten_;
    GtkHauptschleife hauptschleife_;
    Arbeiterpool arbeiter_{4};
    Befehlsregister befehle_{hauptschleife_, arbeiter_, protokollZeile};
    Waechter waechter_;
    AlarmModul alarm_;
    GtkFenster fenster_;
    SecretSpeicher geheimnisse_;
    AyatanaTray tray_;
    GtkWachmodus wachmodus_;
    Fensteroptionen fensterOptionen_;
    bool beendetSich_ = false;  // a second "Beenden" (tray and SIGTERM at once) changes nothing
};

}  // namespace kellvio::linux
