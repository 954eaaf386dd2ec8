#include "anwendung.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "host.hpp"
#include "neustart.hpp"
#include "protokoll.hpp"
#include "startadressen_option.hpp"
#include "version.hpp"

namespace kellvio::linux {

namespace {

// Set by the test harness only; a plain "--automation" on a user's PC changes nothing.
constexpr const char* automationsSchalter = "KELLVIO_AUTOMATION_ERLAUBT";

struct Start {
    std::unique_ptr<Host> host;
    std::string fehler;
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

// Runs once in the first instance, before the loop handles its first event.
void startHaken(GtkApplication* anwendung, gpointer daten) {
    auto& start = *static_cast<Start*>(daten);
    start.fehler = start.host->starten(anwendung);
    if (!start.fehler.empty()) g_application_quit(G_APPLICATION(anwendung));
}

void aktivieren(GtkApplication* /*anwendung*/, gpointer daten) { static_cast<Start*>(daten)->host->zeigen(); }

// Keep-above, raising and the X server's time stamps for focus need X11; on a Wayland desktop the
// program runs through XWayland. GDK_BACKEND would narrow the choice to backends we do not allow.
bool anzeigeOeffnen(int& argc, char**& argv) {
    g_unsetenv("GDK_BACKEND");
    gdk_set_allowed_backends("x11");
    return gtk_init_check(&argc, &argv) != FALSE;
}

int startfehler(const std::string& grund) {
    protokollZeile("kellvio konnte nicht starten: " + grund);
    return 1;
}

}  // namespace

int anwendungAusfuehren(int argc, char** argv) {
    // After an update's restart the replaced image's web processes are still our children.
    kinderDesAltenProgrammsAbholen();
    bool automation = automationVerlangt(argc, argv);
    if (!anzeigeOeffnen(argc, argv)) return startfehler("keine X11-Anzeige erreichbar (DISPLAY)");
    Start start;
    try {
        start.host =
            std::make_unique<Host>(Fensteroptionen{datenordner(automation), automation}, Aufruf{argc, argv});
    } catch (const std::system_error&) {
        protokollZeile("Alarm-Thread konnte nicht starten");
        return 1;
    }

    GtkApplication* anwendung = gtk_application_new(
        anwendungsId, automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS);
    g_application_add_main_option(G_APPLICATION(anwendung), "autostart", 0, G_OPTION_FLAG_NONE,
                                  G_OPTION_ARG_NONE, "Start durch die Anmeldung (wie ein normaler Start)",
                                  nullptr);
    g_application_add_main_option(G_APPLICATION(anwendung), "automation", 0, G_OPTION_FLAG_HIDDEN,
                                  G_OPTION_ARG_NONE, "Fernsteuerung für Tests", nullptr);
    startadressenEintragen(G_APPLICATION(anwendung), start.host->fensterOptionen());
    g_signal_connect(anwendung, "startup", G_CALLBACK(startHaken), &start);
    g_signal_connect(anwendung, "activate", G_CALLBACK(aktivieren), &start);
    int status = g_application_run(G_APPLICATION(anwendung), argc, argv);
    // An update's restart has taken the quit path above; the new image starts in this process.
    if (auto fehler = start.host->neustartNachDemBeenden()) {
        protokollZeile(*fehler);
        status = 1;
    }
    g_object_unref(anwendung);
    if (!start.fehler.empty()) return startfehler(start.fehler);
    // The alarm and watchdog threads end with the process; nothing else needs tearing down.
    std::quick_exit(status);
}

}  // namespace kellvio::linux
