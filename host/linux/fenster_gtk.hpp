#pragma once
// The main window's attention calls on GTK: present with focus, keep above, deiconify, and the
// urgency hint in place of taskbar flashing. Main thread only.
//
// Window managers differ in what they honour: GNOME's mutter on Xorg keeps a minimised window
// iconified through GTK's deiconify and present (it keeps minimised clients mapped, so no map
// request reaches it either). So after each attempt the window's real state, as the window
// manager reports it, decides whether the next, stronger one follows: an activation sent the way
// a pager sends it (also when the window came back without the focus), and last a fresh map of
// the window. One such ladder runs at a time: on a busy desktop the window manager answers late,
// and ladders started side by side would map the window again and again.
//
// KELLVIO_FENSTER_SCHRITTE (e.g. "2" or "1,3") keeps only the listed steps of bringing the ringing
// window back: 1 show, restore and present, 2 the pager's activation, 3 the fresh map; so a test
// can show what each one does on its own.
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

    // The steps that may run; all of them unless KELLVIO_FENSTER_SCHRITTE narrows them.
    struct Schritte {
        bool vorholen = true;    // 1: show, restore, present
        bool aktivieren = true;  // 2: the pager's activation
        bool neuZeigen = true;   // 3: a fresh map
    };
    static Schritte schritteAusUmgebung();

private:
    enum class Stufe { Aktivieren, NeuZeigen, NeuZeigenOhneFokus };

    // Runs `schritt` once after `verzoegerung` on the main loop, unless freigeben comes first.
    guint spaeter(std::chrono::milliseconds verzoegerung, std::function<void()> schritt);
    // Starts the ladder at `stufe`, in place of one still under way.
    void leiterStarten(Stufe stufe);
    // Takes the step `stufe` when the window still needs it, and schedules the next one.
    void naechsterSchritt(Stufe stufe);

    std::function<GtkWindow*()> finden_;
    Schritte schritte_ = schritteAusUmgebung();
    std::vector<guint> ausstehend_;
    guint leiter_ = 0;           // the ladder's next step, 0 when none is under way
    bool obenGehalten_ = false;  // between hervorholen/nachschieben and freigeben
};

}  // namespace kellvio::linux
