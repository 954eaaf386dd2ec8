#include "trayanzeige_ayatana.hpp"

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <string>

#include "trayanzeige_bilder.hpp"

namespace kellvio::linux {

namespace {

std::string bilderordner() {
    std::string ordner = std::string(g_get_user_runtime_dir()) + "/kellvio-tray";
    g_mkdir_with_parents(ordner.c_str(), 0700);
    return ordner;
}

GtkWidget* eintragBauen(GtkMenuShell* menue, const char* text, std::function<void()>* aktion) {
    GtkWidget* eintrag = gtk_menu_item_new_with_label(text);
    g_signal_connect(eintrag, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer daten) {
                         (*static_cast<std::function<void()>*>(daten))();
                     }),
                     aktion);
    gtk_menu_shell_append(menue, eintrag);
    return eintrag;
}

}  // namespace

TrayBild trayBildFuer(std::string_view status) {
    if (status == "getrennt") return TrayBild::Getrennt;
    if (status == "neu") return TrayBild::Neu;
    return TrayBild::Normal;
}

AyatanaTray::~AyatanaTray() {
    if (wache_ != 0) g_bus_unwatch_name(wache_);
    if (icon_ != nullptr) g_object_unref(icon_);
}

bool AyatanaTray::bauen(TrayAktionen aktionen) {
    std::string ordner = bilderordner();
    if (!trayBilderSchreiben(ordner)) return false;
    aktionen_ = std::move(aktionen);
    // The panel may come and go (a restarted plasmashell, an extension switched on): follow it.
    wache_ = g_bus_watch_name(
        G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, gpointer tray) {
            static_cast<AyatanaTray*>(tray)->hostDa_ = true;
        },
        +[](GDBusConnection*, const gchar*, gpointer tray) {
            static_cast<AyatanaTray*>(tray)->hostDa_ = false;
        },
        this, nullptr);

    // Without a tray host, the library shows a GtkStatusIcon instead and looks for our folder in
    // GTK's icon search path with a loop that, when the folder is missing, reads past the end of
    // that list (a sanitizer build stops there). Put it there first, as the library would: the
    // loop then finds it and ends.
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), ordner.c_str());
    icon_ = app_indicator_new_with_path("haupt", trayBildName(TrayBild::Getrennt),
                                        APP_INDICATOR_CATEGORY_APPLICATION_STATUS, ordner.c_str());
    if (icon_ == nullptr) return false;
    GtkWidget* menue = gtk_menu_new();
    GtkWidget* oeffnen = eintragBauen(GTK_MENU_SHELL(menue), "Fenster öffnen", &aktionen_.oeffnen);
    eintragBauen(GTK_MENU_SHELL(menue), "Beenden …", &aktionen_.beenden);
    gtk_widget_show_all(menue);
    app_indicator_set_menu(icon_, GTK_MENU(menue));
    // AppIndicator offers no left click; where a host supports it, the middle click opens the window.
    app_indicator_set_secondary_activate_target(icon_, oeffnen);
    app_indicator_set_status(icon_, APP_INDICATOR_STATUS_ACTIVE);
    app_indicator_set_title(icon_, "kellvio – startet …");
    return true;
}

void AyatanaTray::statusSetzen(std::string_view status, std::string_view text) {
    if (icon_ == nullptr) return;
    app_indicator_set_icon_full(icon_, trayBildName(trayBildFuer(status)), "kellvio");
    // The indicator protocol has no tooltip of its own; hosts show the title in its place.
    std::string titel = "kellvio – " + std::string(text);
    app_indicator_set_title(icon_, titel.c_str());
}

}  // namespace kellvio::linux
