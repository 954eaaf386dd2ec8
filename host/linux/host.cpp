#include "host.hpp"

#include <glib-unix.h>

#include <csignal>

#include "autostart_modul.hpp"
#include "beenden.hpp"
#include "protokoll.hpp"

namespace kellvio::linux {

namespace {

// The quit waits this long at most for the alarm thread to put a raised volume back.
constexpr std::chrono::milliseconds beendenWartezeit{3500};
// ... and this long at most for documents still on their way to a printer.
constexpr std::chrono::milliseconds uebergabeWartezeit{5000};

GtkWindow* hauptfensterOderNichts() {
    Hauptfenster* haupt = hauptfensterFinden();
    return haupt != nullptr ? haupt->fenster : nullptr;
}

}  // namespace

Host::Host(Fensteroptionen fenster, Aufruf aufruf, AlarmOptionen alarm)
    : alarm_(std::move(alarm)), fenster_(hauptfensterOderNichts), fensterOptionen_(std::move(fenster)) {
    befehleEintragen(aufruf);
}

std::string Host::starten(GtkApplication* anwendung) {
    wachmodus_.einrichten(anwendung);
    autostartBeimStart();
    hauptfensterBauen(anwendung, befehle_, fensterOptionen_);
    TrayAktionen aktionen{
        [] { hauptfensterZeigen(); },
        [this, anwendung] {
            hauptfensterZeigen();
            beendenFragen([this, anwendung] { beenden(anwendung); });
        },
    };
    if (!tray_.bauen(std::move(aktionen))) return "Tray-Symbol oder Menü konnte nicht angelegt werden";
    // The session's end, a shutdown or a service manager ask with SIGTERM: a quit like the
    // tray's, so a raised volume goes back and no receipt is cut off half-sent.
    struct Signal {
        Host* host;
        GtkApplication* anwendung;
    };
    g_unix_signal_add_full(
        G_PRIORITY_DEFAULT, SIGTERM,
        +[](gpointer daten) -> gboolean {
            auto* s = static_cast<Signal*>(daten);
            protokollZeile("SIGTERM: kellvio wird beendet");
            s->host->beenden(s->anwendung);
            return G_SOURCE_REMOVE;
        },
        new Signal{this, anwendung}, [](gpointer daten) { delete static_cast<Signal*>(daten); });
    waechter_.starten([this] { hauptschleife_.posten([] { oberflaecheNeuLaden(); }); },
                      [](const char* zeile) { protokollZeile(zeile); });
    return {};
}

void Host::beenden(GtkApplication* anwendung) {
    alarm_.stoppenVorDemBeenden(beendenWartezeit);
    if (!uebergaben_.abwarten(uebergabeWartezeit))
        protokollZeile("Beenden während ein Druck noch übergeben wird");
    g_application_quit(G_APPLICATION(anwendung));
}

}  // namespace kellvio::linux
