/*
 * Holds one keep-awake request for the application in file-wide state. wachModusSetzen takes the
 * new request before it releases the old one, so there is no moment without one.
 */
#include "wachhalten.hpp"

namespace kellvio::gtk {

namespace {

GtkApplication* app = nullptr;
guint anfrage = 0;

}  // namespace

void wachhaltenEinrichten(GtkApplication* anwendung) {
    app = anwendung;
    wachModusSetzen(false);
}

void wachModusSetzen(bool bildschirm) {
    if (app == nullptr) return;
    auto art = static_cast<GtkApplicationInhibitFlags>(GTK_APPLICATION_INHIBIT_SUSPEND |
                                                       (bildschirm ? GTK_APPLICATION_INHIBIT_IDLE : 0));
    guint neu = gtk_application_inhibit(app, nullptr, art, "kellvio nimmt Bestellungen an");
    if (anfrage != 0) gtk_application_uninhibit(app, anfrage);
    anfrage = neu;
}

}  // namespace kellvio::gtk
