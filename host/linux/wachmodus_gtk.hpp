#pragma once
// Keep-awake through the session manager (gtk_application_inhibit). Main thread only.
#include <gtk/gtk.h>

#include "wachmodus.hpp"

namespace kellvio::linux {

class GtkWachmodus final : public Wachmodus {
public:
    // Until the application exists, requests are ignored; einrichten makes the first one.
    void einrichten(GtkApplication* anwendung);
    // Desktops without a session manager refuse; the station goes on quietly.
    void setzen(bool bildschirm) override;

private:
    GtkApplication* anwendung_ = nullptr;
    guint anfrage_ = 0;
};

}  // namespace kellvio::linux
