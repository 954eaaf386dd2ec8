#include "host.hpp"

#include "autostart_modul.hpp"
#include "beenden.hpp"
#include "protokoll.hpp"

namespace kellvio::linux {

namespace {

// The quit waits this long at most for the alarm thread to put a raised volume back.
constexpr std::chrono::milliseconds beendenWartezeit{3500};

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
    waechter_.starten([this] { hauptschleife_.posten([] { oberflaecheNeuLaden(); }); },
                      [](const char* zeile) { protokollZeile(zeile); });
    return {};
}

void Host::beenden(GtkApplication* anwendung) {
    alarm_.stoppenVorDemBeenden(beendenWartezeit);
    g_application_quit(G_APPLICATION(anwendung));
}

}  // namespace kellvio::linux
