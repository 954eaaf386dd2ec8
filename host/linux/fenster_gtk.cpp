#include "fenster_gtk.hpp"

#include <gdk/gdkx.h>

#include <algorithm>

namespace kellvio::linux {

namespace {

// The X server's current time: window managers refuse focus requests whose time stamp is older
// than the user's last input elsewhere (focus stealing prevention); a fresh one is honoured.
guint32 jetztFuerFenster(GtkWindow* fenster) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(fenster));
    if (gdk != nullptr && GDK_IS_X11_WINDOW(gdk)) return gdk_x11_get_server_time(gdk);
    return GDK_CURRENT_TIME;
}

bool minimiert(GtkWindow* fenster) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(fenster));
    return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

struct Nachschub {
    GtkFenster* fenster = nullptr;
    guint kennung = 0;
};

}  // namespace

GtkFenster::~GtkFenster() {
    for (guint kennung : ausstehend_) g_source_remove(kennung);
}

void GtkFenster::hervorholen() {
    GtkWindow* fenster = finden_();
    if (fenster == nullptr) return;
    gtk_widget_show(GTK_WIDGET(fenster));
    gtk_window_deiconify(fenster);
    gtk_window_set_keep_above(fenster, TRUE);
    gtk_window_present_with_time(fenster, jetztFuerFenster(fenster));
    gtk_window_set_urgency_hint(fenster, TRUE);
}

void GtkFenster::nachschieben() {
    GtkWindow* fenster = finden_();
    if (fenster == nullptr) return;
    if (!gtk_widget_get_visible(GTK_WIDGET(fenster))) gtk_widget_show(GTK_WIDGET(fenster));
    if (minimiert(fenster)) gtk_window_deiconify(fenster);
    gtk_window_set_keep_above(fenster, TRUE);
    // Restacks without activating: whoever types in another program keeps the keyboard.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(fenster))) gdk_window_raise(gdk);
}

void GtkFenster::freigeben() {
    GtkWindow* fenster = finden_();
    if (fenster == nullptr) return;
    gtk_window_set_urgency_hint(fenster, FALSE);
    gtk_window_set_keep_above(fenster, FALSE);
}

void GtkFenster::nachschiebenNach(std::chrono::milliseconds verzoegerung) {
    auto* nachschub = new Nachschub{this};
    nachschub->kennung = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(verzoegerung.count()),
        [](gpointer d) -> gboolean {
            auto* n = static_cast<Nachschub*>(d);
            auto& offen = n->fenster->ausstehend_;
            offen.erase(std::remove(offen.begin(), offen.end(), n->kennung), offen.end());
            n->fenster->nachschieben();
            return G_SOURCE_REMOVE;
        },
        nachschub, [](gpointer d) { delete static_cast<Nachschub*>(d); });
    ausstehend_.push_back(nachschub->kennung);
}

}  // namespace kellvio::linux
