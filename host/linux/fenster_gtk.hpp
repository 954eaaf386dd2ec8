#pragma once
// The main window's attention calls on GTK: present with focus, keep above, deiconify, and the
// urgency hint in place of taskbar flashing. Main thread only.
#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "fenster.hpp"

namespace kellvio::linux {

class GtkFenster final : public Fenstersteuerung {
public:
    // `finden` gives the window to act on, or nullptr when there is none (then nothing happens).
    explicit GtkFenster(std::function<GtkWindow*()> finden) : finden_(std::move(finden)) {}
    ~GtkFenster() override;  // drops second passes that have not run yet
    GtkFenster(const GtkFenster&) = delete;
    GtkFenster& operator=(const GtkFenster&) = delete;

    void hervorholen() override;
    void nachschieben() override;
    void freigeben() override;
    void nachschiebenNach(std::chrono::milliseconds verzoegerung) override;

private:
    std::function<GtkWindow*()> finden_;
    std::vector<guint> ausstehend_;
};

}  // namespace kellvio::linux
