#include "anwendung.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "aktualisierung_modul.hpp"
#include "arbeiterpool.hpp"
#include "autostart_modul.hpp"
#include "beenden.hpp"
#include "befehle.hpp"
#include "gtk_hauptschleife.hpp"
#include "hauptfenster.hpp"
#include "kasse_befehle.hpp"
#include "logo_befehle.hpp"
#include "module.hpp"
#include "protokoll.hpp"
#include "startadressen_option.hpp"
#include "tray.hpp"
#include "version.hpp"
#include "wachhalten.hpp"
#include "waechter.hpp"

namespace kellvio::gtk {

namespace {

// Set by the test harness only; a plain "--automation" on a user's PC changes nothing.
constexpr const char* automationsSchalter = "KELLVIO_AUTOMATION_ERLAUBT";

struct Host {
    GtkHauptschleife hauptschleife;
    Arbeiterpool arbeiter{4};
    Befehlsregister befehle{hauptschleife, arbeiter};
    Waechter waechter;
    Fensteroptionen fenster;
    std::string startfehler;
};

bool automationVerlangt(int argc, char** argv) {
    bool verlangt = false;
    for (int i = 1; i < argc; ++i) verlangt = verlangt || std::string_view(argv[i]) == "--automation";
    const char* erlaubt = std::getenv(automationsSchalter);
    return verlangt && erlaubt != nullptr && std::string_view(erlaubt) == "1";
}

std::string datenordner(bool automation) {
    std::string name = std::string(anwendungsId) + (automation ? "-automation" : "");
    std::string ordner = std::string(g_get_user_data_dir()) + "/" + name;
    g_mkdir_with_parents(ordner.c_str(), 0700);
    return ordner;
}

void eigeneBefehleEintragen(Host& host) {
    host.befehle.eintragen({"lebenszeichen", {}, Faden::Hauptschleife, [&host](const Argumente&) -> Antwort {
                                host.waechter.lebenszeichen();
                                return Json(nullptr);
                            }});
    host.befehle.eintragen({"app_version", {}, Faden::Hauptschleife, [](const Argumente&) -> Antwort {
                                return Json(programmVersion);
                            }});
    host.befehle.eintragen({"tray_status",
                            {{"status", Argtyp::Text}, {"text", Argtyp::Text}},
                            Faden::Hauptschleife,
                            [](const Argumente& a) -> Antwort {
                                trayStatusSetzen(a.text("status"), a.text("text"));
                                return Json(nullptr);
                            }});
}

void beendenBestaetigt(GtkApplication* anwendung) {
    alarmStoppenSenden();
    g_application_quit(G_APPLICATION(anwendung));
}

// Runs once in the first instance, before the loop handles its first event.
void startHaken(GtkApplication* anwendung, gpointer daten) {
    auto& host = *static_cast<Host*>(daten);
    wachhaltenEinrichten(anwendung);
    autostartBeimStart();
    hauptfensterBauen(anwendung, host.befehle, host.fenster);
    TrayAktionen aktionen{
        [] { hauptfensterZeigen(); },
        [anwendung] {
            hauptfensterZeigen();
            beendenFragen([anwendung] { beendenBestaetigt(anwendung); });
        },
    };
    if (!trayBauen(aktionen)) {
        host.startfehler = "Tray-Symbol oder Menü konnte nicht angelegt werden";
        g_application_quit(G_APPLICATION(anwendung));
        return;
    }
    host.waechter.starten([&host] { host.hauptschleife.posten([] { oberflaecheNeuLaden(); }); },
                          [](const char* zeile) { protokollZeile(zeile); });
}

void aktivieren(GtkApplication* /*anwendung*/, gpointer /*daten*/) { hauptfensterZeigen(); }

}  // namespace

int anwendungAusfuehren(int argc, char** argv) {
    bool automation = automationVerlangt(argc, argv);
    if (!alarmThreadStarten()) {
        protokollZeile("Alarm-Thread konnte nicht starten");
        return 1;
    }
    auto host = std::make_unique<Host>();
    host->fenster = {datenordner(automation), automation};
    eigeneBefehleEintragen(*host);
    druckBefehleEintragen(host->befehle);
    logoBefehleEintragen(host->befehle);
    alarmBefehleEintragen(host->befehle, host->hauptschleife);
    kasseBefehleEintragen(host->befehle);
    autostartBefehleEintragen(host->befehle);
    aktualisierungBefehleEintragen(host->befehle, argc, argv, automation);

    GtkApplication* anwendung = gtk_application_new(
        anwendungsId, automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS);
    g_application_add_main_option(G_APPLICATION(anwendung), "autostart", 0, G_OPTION_FLAG_NONE,
                                  G_OPTION_ARG_NONE, "Start durch die Anmeldung (wie ein normaler Start)",
                                  nullptr);
    g_application_add_main_option(G_APPLICATION(anwendung), "automation", 0, G_OPTION_FLAG_HIDDEN,
                                  G_OPTION_ARG_NONE, "Fernsteuerung für Tests", nullptr);
    startadressenEintragen(G_APPLICATION(anwendung), host->fenster);
    g_signal_connect(anwendung, "startup", G_CALLBACK(startHaken), host.get());
    g_signal_connect(anwendung, "activate", G_CALLBACK(aktivieren), host.get());
    int status = g_application_run(G_APPLICATION(anwendung), argc, argv);
    g_object_unref(anwendung);
    if (!host->startfehler.empty()) {
        protokollZeile("kellvio konnte nicht starten: " + host->startfehler);
        return 1;
    }
    // The alarm and watchdog threads end with the process; nothing else needs tearing down.
    std::quick_exit(status);
}

}  // namespace kellvio::gtk
