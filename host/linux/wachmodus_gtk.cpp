/*
 * Keeps one inhibit cookie per object and replaces it on each setzen call. Suspend is always
 * blocked and idle only with bildschirm, and the old cookie is released only after the new one is
 * taken.
 */
#include "wachmodus_gtk.hpp"

namespace kellvio::linux {

void GtkWachmodus::einrichten(GtkApplication* anwendung) {
    anwendung_ = anwendung;
    setzen(false);
}

void GtkWachmodus::setzen(bool bildschirm) {
    if (anwendung_ == nullptr) return;
    auto art = static_cast<GtkApplicationInhibitFlags>(GTK_APPLICATION_INHIBIT_SUSPEND |
                                                       (bildschirm ? GTK_APPLICATION_INHIBIT_IDLE : 0));
    guint neu = gtk_application_inhibit(anwendung_, nullptr, art, "kellvio nimmt Bestellungen an");
    if (anfrage_ != 0) gtk_application_uninhibit(anwendung_, anfrage_);
    anfrage_ = neu;
}

}  // namespace kellvio::linux
