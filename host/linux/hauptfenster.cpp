#include "hauptfenster.hpp"

#include <algorithm>
#include <string>

#include "bruecke.hpp"
#include "seitenschutz.hpp"
#include "ui_schema.hpp"
#include "version.hpp"
#include "webkit_umgehungen.hpp"

namespace kellvio::linux {

namespace {

WebKitWebView* automationsAnsicht(WebKitAutomationSession* /*sitzung*/, gpointer daten) {
    return static_cast<Hauptfenster*>(daten)->ansicht();
}

void automationGestartet(WebKitWebContext* /*kontext*/, WebKitAutomationSession* sitzung, gpointer daten) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, produktName);
    webkit_application_info_set_version(info, versionHaupt, versionNeben, versionKorrektur);
    webkit_automation_session_set_application_info(sitzung, info);
    webkit_application_info_unref(info);
    g_signal_connect(sitzung, "create-web-view", G_CALLBACK(automationsAnsicht), daten);
}

// The size the screens are laid out for, as far as the screen's work area (without panels)
// holds it, with room for the title bar. A small screen (1366 × 768, 1280 × 800) gets the
// window maximised rather than cut off at the bottom.
void ersteGroesseSetzen(GtkWindow* fenster) {
    constexpr int breite = 1280;
    constexpr int hoehe = 820;
    constexpr int titelleiste = 48;
    GdkDisplay* anzeige = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(anzeige);
    if (monitor == nullptr && gdk_display_get_n_monitors(anzeige) > 0)
        monitor = gdk_display_get_monitor(anzeige, 0);
    if (monitor == nullptr) {
        gtk_window_set_default_size(fenster, breite, hoehe);
        return;
    }
    GdkRectangle flaeche{};
    gdk_monitor_get_workarea(monitor, &flaeche);
    int passendeBreite = std::min(breite, flaeche.width);
    int passendeHoehe = std::min(hoehe, flaeche.height - titelleiste);
    gtk_window_set_default_size(fenster, passendeBreite, passendeHoehe);
    if (passendeBreite < breite || passendeHoehe < hoehe) gtk_window_maximize(fenster);
}

}  // namespace

Hauptfenster::~Hauptfenster() {
    if (fenster_ != nullptr) g_signal_handlers_disconnect_by_data(fenster_, this);
    if (kontext_ != nullptr) g_signal_handlers_disconnect_by_data(kontext_, this);
}

WebKitWebContext* Hauptfenster::kontextBauen(const Fensteroptionen& optionen) {
    std::string daten = optionen.datenordner + "/webansicht";
    std::string zwischen = optionen.datenordner + "/webansicht-cache";
    WebKitWebsiteDataManager* verwalter = webkit_website_data_manager_new(
        "base-data-directory", daten.c_str(), "base-cache-directory", zwischen.c_str(), nullptr);
    WebKitWebContext* kontext = webkit_web_context_new_with_website_data_manager(verwalter);
    g_object_unref(verwalter);
    // One small page that never navigates: the page and memory caches of a browser only hold
    // memory here.
    webkit_web_context_set_cache_model(kontext, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    uiSchemaRegistrieren(kontext);
    if (optionen.automation) {
        webkit_web_context_set_automation_allowed(kontext, TRUE);
        g_signal_connect(kontext, "automation-started", G_CALLBACK(automationGestartet), this);
    }
    return kontext;
}

void Hauptfenster::bauen(GtkApplication* anwendung, const Befehlsregister& befehle,
                         const Fensteroptionen& optionen) {
    if (gebaut_) return;
    gebaut_ = true;

    // A blinking caret repaints the page twice a second for as long as the pairing screen waits
    // for its code: the web process and the host redrew it at about 1 % of a core, more than the
    // whole order list costs. A steady caret shows the field just as well.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
    WebKitWebContext* kontext = kontextBauen(optionen);
    WebKitUserContentManager* inhalte = webkit_user_content_manager_new();
    auto* ansicht = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", kontext, "user-content-manager", inhalte,
                     "is-controlled-by-automation", optionen.automation ? TRUE : FALSE, nullptr));
    g_object_unref(inhalte);
    kontext_ = kontext;
    g_object_unref(kontext);
    WebKitSettings* einstellungen = webkit_web_view_get_settings(ansicht);
    umgehung::zeitgeberDrosselungAusschalten(einstellungen);
    // Flat pages without 3D or video gain nothing from GPU compositing, and a PC without a
    // usable GPU (or a remote display) composites through Mesa's software renderer: that cost the
    // web process about 150 MiB, and the blinking caret of a text field several percent of a core.
    webkit_settings_set_hardware_acceleration_policy(einstellungen,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Under a test harness the page's own warnings (a message not sent, a request refused) are
    // what explains a step that gave up; WebKit writes them to standard output.
    if (optionen.automation) webkit_settings_set_enable_write_console_messages_to_stdout(einstellungen, TRUE);
    seitenschutzEinrichten(ansicht, optionen.startseite);
    brueckeVerbinden(ansicht, befehle);

    GtkWidget* fenster = gtk_application_window_new(anwendung);
    gtk_widget_set_name(fenster, "haupt");
    gtk_window_set_role(GTK_WINDOW(fenster), "haupt");
    gtk_window_set_title(GTK_WINDOW(fenster), produktName);
    ersteGroesseSetzen(GTK_WINDOW(fenster));
    gtk_window_set_resizable(GTK_WINDOW(fenster), TRUE);
    GdkGeometry geometrie{};
    geometrie.min_width = 960;
    geometrie.min_height = 640;
    gtk_window_set_geometry_hints(GTK_WINDOW(fenster), nullptr, &geometrie, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(fenster), GTK_WIDGET(ansicht));
    g_signal_connect(fenster, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer daten) {
                         auto* haupt = static_cast<Hauptfenster*>(daten);
                         haupt->fenster_ = nullptr;
                         haupt->ansicht_ = nullptr;
                         haupt->kontext_ = nullptr;
                     }),
                     this);

    fenster_ = GTK_WINDOW(fenster);
    ansicht_ = ansicht;
    startseite_ = optionen.startseite;
    webkit_web_view_load_uri(ansicht, startseite_.c_str());
    gtk_widget_show_all(fenster);
}

void Hauptfenster::neuLaden() {
    if (ansicht_ == nullptr) return;
    umgehung::haengendeSeiteNeuLaden(ansicht_, startseite_.c_str());
}

}  // namespace kellvio::linux
