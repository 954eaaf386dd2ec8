#include "fenster_gtk.hpp"

#include <algorithm>
#include <string_view>

// Last: Xlib defines macros ("None", "Status", "Bool") that collide with other headers.
#include <gdk/gdkx.h>

namespace kellvio::linux {

namespace {

// How long the window manager gets to carry out one request before the next, stronger one goes
// out. It answers within a few milliseconds on any desktop; a busy PC may take longer, and a
// request that overtakes a slow answer only repeats what was asked.
constexpr std::chrono::milliseconds bedenkzeit{250};

// The X server's current time: window managers refuse focus requests whose time stamp is older
// than the user's last input elsewhere (focus stealing prevention); a fresh one is honoured.
guint32 jetztFuerFenster(GtkWindow* fenster) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(fenster));
    if (gdk != nullptr && GDK_IS_X11_WINDOW(gdk)) return gdk_x11_get_server_time(gdk);
    return GDK_CURRENT_TIME;
}

// As the window manager reports it (GDK follows _NET_WM_STATE and WM_STATE), not as asked for.
bool minimiert(GtkWindow* fenster) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(fenster));
    return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

// The program holds the keyboard focus, in the main window or another of its own (the quit
// question stands above it and keeps the focus), as the X server's focus events report it.
bool programmAktiv() {
    GList* alle = gtk_window_list_toplevels();
    bool aktiv = false;
    for (GList* l = alle; l != nullptr; l = l->next) {
        if (gtk_window_is_active(GTK_WINDOW(l->data)) != FALSE) aktiv = true;
    }
    g_list_free(alle);
    return aktiv;
}

// _NET_ACTIVE_WINDOW with the source "pager", as a taskbar or `wmctrl -a` sends it. GTK's own
// request says "application", which focus stealing prevention may turn into a mere "demands
// attention"; a request from the user's pager is carried out.
void wieEinPagerAktivieren(GtkWindow* fenster) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(fenster));
    if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk)) return;
    GdkDisplay* anzeige = gdk_window_get_display(gdk);
    Display* x = GDK_DISPLAY_XDISPLAY(anzeige);
    XEvent ereignis{};
    ereignis.xclient.type = ClientMessage;
    ereignis.xclient.window = GDK_WINDOW_XID(gdk);
    ereignis.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(anzeige, "_NET_ACTIVE_WINDOW");
    ereignis.xclient.format = 32;
    ereignis.xclient.data.l[0] = 2;  // source indication: pager
    ereignis.xclient.data.l[1] = static_cast<long>(gdk_x11_get_server_time(gdk));
    ereignis.xclient.data.l[2] = 0;  // no window of ours is active
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &ereignis);
    XFlush(x);
}

// Withdraws the window and maps it again: a window manager that will not restore a minimised
// window places a newly mapped one like any new window. Keep-above is set before the map so a
// ringing window arrives on top.
void neuZeigen(GtkWindow* fenster, bool oben, bool fokus) {
    gtk_widget_hide(GTK_WIDGET(fenster));
    // GTK notes at the unmap that the window was iconified and would ask for it iconified again.
    gtk_window_deiconify(fenster);
    gtk_window_set_keep_above(fenster, oben ? TRUE : FALSE);
    gtk_window_set_focus_on_map(fenster, fokus ? TRUE : FALSE);
    gtk_widget_show(GTK_WIDGET(fenster));
    gtk_window_set_focus_on_map(fenster, TRUE);
    if (fokus) gtk_window_present_with_time(fenster, jetztFuerFenster(fenster));
}

struct Schritt {
    GtkFenster* fenster = nullptr;
    std::vector<guint>* ausstehend = nullptr;
    std::function<void()> tun;
    guint kennung = 0;
};

}  // namespace

GtkFenster::Schritte GtkFenster::schritteAusUmgebung() {
    const char* wert = g_getenv("KELLVIO_FENSTER_SCHRITTE");
    std::string_view liste(wert != nullptr ? wert : "");
    // Anything but step numbers and commas is a typo: then every step runs, as without it.
    if (liste.find_first_of("123") == std::string_view::npos ||
        liste.find_first_not_of("123,") != std::string_view::npos) {
        return {};
    }
    auto mit = [&](char schritt) { return liste.find(schritt) != std::string_view::npos; };
    return {mit('1'), mit('2'), mit('3')};
}

GtkFenster::~GtkFenster() {
    for (guint kennung : ausstehend_) g_source_remove(kennung);
}

guint GtkFenster::spaeter(std::chrono::milliseconds verzoegerung, std::function<void()> schritt) {
    auto* s = new Schritt{this, &ausstehend_, std::move(schritt)};
    s->kennung = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(verzoegerung.count()),
        [](gpointer d) -> gboolean {
            auto* schritt = static_cast<Schritt*>(d);
            auto& offen = *schritt->ausstehend;
            offen.erase(std::remove(offen.begin(), offen.end(), schritt->kennung), offen.end());
            schritt->tun();
            return G_SOURCE_REMOVE;
        },
        s, [](gpointer d) { delete static_cast<Schritt*>(d); });
    ausstehend_.push_back(s->kennung);
    return s->kennung;
}

void GtkFenster::leiterStarten(Stufe stufe) {
    if (leiter_ != 0) {
        g_source_remove(leiter_);
        ausstehend_.erase(std::remove(ausstehend_.begin(), ausstehend_.end(), leiter_), ausstehend_.end());
    }
    leiter_ = spaeter(bedenkzeit, [this, stufe] {
        leiter_ = 0;
        naechsterSchritt(stufe);
    });
}

void GtkFenster::naechsterSchritt(Stufe stufe) {
    GtkWindow* fenster = finden_();
    if (fenster == nullptr) return;
    switch (stufe) {
        case Stufe::Aktivieren:
            // Back but without the focus counts as not there yet: whoever asked for the window
            // wants to act in it.
            if (!minimiert(fenster) && programmAktiv()) return;
            if (schritte_.aktivieren) wieEinPagerAktivieren(fenster);
            leiterStarten(Stufe::NeuZeigen);
            break;
        case Stufe::NeuZeigen:
            if (minimiert(fenster) && schritte_.neuZeigen) neuZeigen(fenster, obenGehalten_, true);
            break;
        case Stufe::NeuZeigenOhneFokus:
            if (minimiert(fenster) && schritte_.neuZeigen) neuZeigen(fenster, obenGehalten_, false);
            break;
    }
}

void GtkFenster::zeigen() {
    GtkWindow* fenster = finden_();
    if (fenster == nullptr) return;
    gtk_widget_show(GTK_WIDGET(fenster));
    gtk_window_deiconify(fenster);
    gtk_window_present_with_time(fenster, jetztFuerFenster(fenster));
    leiterStarten(Stufe::Aktivieren);
}

void GtkFenster::hervorholen() {
    GtkWindow* fenster = finden_();
    if (fenster == nullptr) return;
    obenGehalten_ = true;
    if (schritte_.vorholen) {
        gtk_widget_show(GTK_WIDGET(fenster));
        gtk_window_deiconify(fenster);
    }
    gtk_window_set_keep_above(fenster, TRUE);
    if (schritte_.vorholen) gtk_window_present_with_time(fenster, jetztFuerFenster(fenster));
    gtk_window_set_urgency_hint(fenster, TRUE);
    leiterStarten(Stufe::Aktivieren);
}

void GtkFenster::nachschieben() {
    GtkWindow* fenster = finden_();
    if (fenster == nullptr) return;
    obenGehalten_ = true;
    if (schritte_.vorholen && !gtk_widget_get_visible(GTK_WIDGET(fenster))) {
        gtk_widget_show(GTK_WIDGET(fenster));
    }
    gtk_window_set_keep_above(fenster, TRUE);
    // Restacks without activating: whoever types in another program keeps the keyboard.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(fenster))) gdk_window_raise(gdk);
    if (minimiert(fenster)) {
        if (schritte_.vorholen) gtk_window_deiconify(fenster);
        // A ladder under way (from hervorholen, with the focus) already takes care of it.
        if (leiter_ == 0) leiterStarten(Stufe::NeuZeigenOhneFokus);
    }
}

void GtkFenster::freigeben() {
    // A step still to come would put the window back on top after the release.
    for (guint kennung : ausstehend_) g_source_remove(kennung);
    ausstehend_.clear();
    leiter_ = 0;
    obenGehalten_ = false;
    GtkWindow* fenster = finden_();
    if (fenster == nullptr) return;
    gtk_window_set_urgency_hint(fenster, FALSE);
    gtk_window_set_keep_above(fenster, FALSE);
}

void GtkFenster::nachschiebenNach(std::chrono::milliseconds verzoegerung) {
    spaeter(verzoegerung, [this] { nachschieben(); });
}

}  // namespace kellvio::linux
