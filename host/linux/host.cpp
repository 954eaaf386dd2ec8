#include "host.hpp"

#include <glib-unix.h>

#include <csignal>

#include "beenden.hpp"
#include "protokoll.hpp"

namespace kellvio::linux {

namespace {

// The quit waits this long at most for the alarm thread to put a raised volume back.
constexpr std::chrono::milliseconds beendenWartezeit{3500};
// ... and this long at most for documents still on their way to a printer.
constexpr std::chrono::milliseconds uebergabeWartezeit{5000};

// Ends the loop once the page has taken in every answer that was on its way to it: a script
// evaluated now runs after those answers and after what the page did with them (saving its print
// queue). Should the page not answer, the loop ends anyway after a second.
void seiteAbschliessen(GtkApplication* anwendung, WebKitWebView* ansicht) {
    auto beenden = [](gpointer daten) -> gboolean {
        g_application_quit(G_APPLICATION(daten));
        return G_SOURCE_REMOVE;
    };
    g_timeout_add_full(G_PRIORITY_DEFAULT, 1000, beenden, g_object_ref(anwendung), g_object_unref);
    if (ansicht == nullptr) return;
    webkit_web_view_evaluate_javascript(
        ansicht, "0", -1, nullptr, nullptr, nullptr,
        +[](GObject* /*quelle*/, GAsyncResult* /*ergebnis*/, gpointer daten) {
            g_application_quit(G_APPLICATION(daten));
            g_object_unref(daten);
        },
        g_object_ref(anwendung));
}

}  // namespace

Host::Host(Fensteroptionen fenster, Aufruf aufruf, AlarmOptionen alarm)
    : fensterOptionen_(std::move(fenster)),
      alarm_(std::move(alarm)),
      fenster_([this] { return hauptfenster_.fenster(); }),
      aktualisierung_(aufruf, fensterOptionen_.automation) {
    befehleEintragen();
}

std::string Host::starten(GtkApplication* anwendung) {
    wachmodus_.einrichten(anwendung);
    if (auto zeile = autostartBeimStart(autostart_, autostartMarkerPfad())) protokollZeile(*zeile);
    hauptfenster_.bauen(anwendung, befehle_, fensterOptionen_);
    TrayAktionen aktionen{
        [this] { fenster_.zeigen(); },
        [this, anwendung] {
            fenster_.zeigen();
            beendenFragen(hauptfenster_.fenster(), [this, anwendung] { beenden(anwendung); });
        },
    };
    if (!tray_.bauen(std::move(aktionen))) return "Tray-Symbol oder Menü konnte nicht angelegt werden";
    // Closing hides the window in the tray, where the station keeps taking orders. A desktop
    // without a tray host would leave no way back to it: there it is minimised instead.
    g_signal_connect(hauptfenster_.fenster(), "delete-event",
                     G_CALLBACK(+[](GtkWidget* fenster, GdkEvent*, gpointer host) -> gboolean {
                         if (static_cast<Host*>(host)->tray_.hostDa()) {
                             gtk_widget_hide(fenster);
                         } else {
                             gtk_window_iconify(GTK_WINDOW(fenster));
                         }
                         return TRUE;
                     }),
                     this);
    // The session's end, a shutdown or a service manager ask with SIGTERM: a quit like the
    // tray's, so a raised volume goes back and no receipt is cut off half-sent.
    struct Signal {
        Host* host = nullptr;
        GtkApplication* anwendung = nullptr;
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
    waechter_.starten([this] { hauptschleife_.posten([this] { hauptfenster_.neuLaden(); }); },
                      [](const char* zeile) { protokollZeile(zeile); });
    return {};
}

void Host::beenden(GtkApplication* anwendung) {
    if (beendetSich_) return;
    beendetSich_ = true;
    // First the door: a hand-over the page asks for from now on would start after the last look
    // below, reach the printer or the register, and lose its answer with the quit; the page keeps
    // it queued instead and sends it after the next start.
    uebergaben_.schliessen();
    alarm_.stoppenVorDemBeenden(beendenWartezeit);
    // The loop keeps running meanwhile, so the answers of finished hand-overs reach the page.
    // Quiet is when no hand-over shows in two looks in a row: an answer leaves its worker a
    // moment after the hand-over itself ends.
    struct Abschied {
        Host* host = nullptr;
        GtkApplication* anwendung = nullptr;
        std::chrono::steady_clock::time_point grenze;
        int ruhig = 0;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        +[](gpointer daten) -> gboolean {
            auto& abschied = *static_cast<Abschied*>(daten);
            const bool frei = abschied.host->uebergaben_.abwarten(std::chrono::milliseconds(0));
            abschied.ruhig = frei ? abschied.ruhig + 1 : 0;
            const bool zeitUm = std::chrono::steady_clock::now() > abschied.grenze;
            if (abschied.ruhig < 2 && !zeitUm) return G_SOURCE_CONTINUE;
            if (abschied.ruhig == 0) protokollZeile("Beenden während ein Druck noch übergeben wird");
            seiteAbschliessen(abschied.anwendung, abschied.host->hauptfenster_.ansicht());
            return G_SOURCE_REMOVE;
        },
        new Abschied{this, anwendung, std::chrono::steady_clock::now() + uebergabeWartezeit},
        [](gpointer daten) { delete static_cast<Abschied*>(daten); });
}

}  // namespace kellvio::linux
