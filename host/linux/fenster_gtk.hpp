#pragma once
// The main window's attention calls on GTK: present with focus, keep above, deiconify, and the
// urgency hint in place of taskbar flashing. Main thread only.
//
// Window managers differ in what they honour: GNOME's mutter on Xorg keeps a minimised window
// iconified through GTK's deiconify and present (it keeps minimised clients mapped, so no map
// request reaches it either). So after each attempt the window's real state, as the window
// manager reports it, decides whether the next, stronger one follows: an activation sent the way
// a pager sends it, and last a fresh map of the window.
#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "fenster.hpp"

namespace kellvio::linux {

class GtkFenster final : public Fenstersteuerung {
public:
    // `finden` gives the window to act on, or nullptr when there is none (then nothing happens).
    explicit GtkFenster(std::function<GtkWindow*()> finden) : finden_(std::move(finden)) {}
    ~GtkFenster() override;  // drops steps that have not run yet
    GtkFenster(const GtkFenster&) = delete;
    GtkFenster& operator=(const GtkFenster&) = delete;

    void hervorholen() override;
    void nachschieben() override;
    void freigeben() override;
    void nachschiebenNach(std::chrono::milliseconds verzoegerung) override;

    // Visible, restored and focused for the user who asked for it (tray, a second start), but
    // not kept on top.
    void zeigen();

private:
    enum class Stufe { Aktivieren, NeuZeigen, NeuZeigenOhneFokus };

    // Runs `schritt` once after `verzoegerung` on the main loop, unless freigeben comes first.
    void spaeter(std::chrono::milliseconds verzoegerung, std::function<void()> schritt);
    // When the window is still iconified, takes the next stronger step from `stufe` on.
    void nochMinimiert(Stufe stufe);

    std::function<GtkWindow*()> finden_;
    std::vector<guint> ausstehend_;
    bool obenGehalten_ = false;  // between hervorholen/nachschieben and freigeben
};

}  // namespace kellvio::linux
