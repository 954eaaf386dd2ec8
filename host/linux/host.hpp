#pragma once
// The one owner of the host's modules: main loop door, worker pool, command registry, watchdog,
// alarm sound, main window and its control, secret store, tray, keep-awake, autostart and updater. Commands
// and modules live and die together with it. Main thread only, except where a member says otherwise.
#include <gtk/gtk.h>

#include <string>

#include "aktualisierung_befehle.hpp"
#include "alarm_modul.hpp"
#include "arbeiterpool.hpp"
#include "autostart_xdg.hpp"
#include "befehle.hpp"
#include "fenster_gtk.hpp"
#include "geheimnis_secret.hpp"
#include "hauptfenster.hpp"
#include "hauptschleife_gtk.hpp"
#include "netzdruck.hpp"
#include "protokoll.hpp"
#include "trayanzeige_ayatana.hpp"
#include "uebergaben.hpp"
#include "wachmodus_gtk.hpp"
#include "waechter.hpp"

namespace kellvio::linux {

class Host {
public:
    // Starts the alarm thread (std::system_error when it cannot) and registers every command.
    Host(Fensteroptionen fenster, Aufruf aufruf, AlarmOptionen alarm = {});
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    [[nodiscard]] const Befehlsregister& befehle() const { return befehle_; }

    // Start options of the command line fill these in before GTK's "startup" (startadressen_option.hpp).
    Fensteroptionen& fensterOptionen() { return fensterOptionen_; }

    // GTK "activate": a second start of the program brings the running one's window forward.
    void zeigen() { fenster_.zeigen(); }

    // GTK "startup", before the loop handles its first event: window, tray, keep-awake and
    // watchdog. Returns the start failure in our words, or an empty text.
    std::string starten(GtkApplication* anwendung);

    // The quit path: the alarm falls silent and a raised volume is put back, documents being
    // handed to a printer get a moment to arrive whole, then the loop ends. SIGTERM (logout,
    // shutdown, a service manager) and the restart after an update take the same path.
    void beenden(GtkApplication* anwendung);

    // After the main loop has ended: an update's restart noted by neu_starten starts the new
    // image in this process. Returns the failure's text; nothing when no restart was noted.
    [[nodiscard]] std::optional<std::string> neustartNachDemBeenden() const {
        return aktualisierung_.neustartNachDemBeenden();
    }

private:
    // Every command group, one line each (host_befehle.cpp).
    void befehleEintragen();

    // Before the registry: print commands running on workers count in it until the process ends.
    Uebergaben uebergaben_;
    Statusgedaechtnis druckerAntworten_;
    GtkHauptschleife hauptschleife_;
    Arbeiterpool arbeiter_{4};
    Befehlsregister befehle_{hauptschleife_, arbeiter_, protokollZeile};
    Fensteroptionen fensterOptionen_;
    Waechter waechter_;
    AlarmModul alarm_;
    Hauptfenster hauptfenster_;
    GtkFenster fenster_;
    SecretSpeicher geheimnisse_;
    AyatanaTray tray_;
    GtkWachmodus wachmodus_;
    // The path is read once at start, before an update could replace the file behind it.
    XdgAutostart autostart_{autostartEintragPfad(), eigenerProgrammpfad()};
    Aktualisierungsmodul aktualisierung_;
    bool beendetSich_ = false;  // a second "Beenden" (tray and SIGTERM at once) changes nothing
};

}  // namespace kellvio::linux
