// Window control against a real window manager (openbox on the test environment's X server):
// what the window manager reports about the window, not what GTK remembers asking for.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "alarm_modul.hpp"
#include "alarm_testhilfen.hpp"
#include "arbeiterpool.hpp"
#include "befehle.hpp"
#include "fenster_befehle.hpp"
#include "fenster_gtk.hpp"
#include "hauptschleife_gtk.hpp"
#include "klang_befehle.hpp"
#include "wachmodus_gtk.hpp"

// Last: Xlib defines the macros "None" and "Status", which collide with gtest and our own names.
#include <gdk/gdkx.h>

namespace kellvio::linux {
namespace {

using namespace std::chrono_literals;

// Reads a property straight from the X server; GDK hands atoms back as GdkAtom and other
// 32-bit values as longs.
std::vector<long> eigenschaft(GdkWindow* fenster, const char* name, const char* typ) {
    GdkAtom artGelesen = nullptr;
    gint format = 0;
    gint laenge = 0;
    guchar* daten = nullptr;
    std::vector<long> werte;
    // The property is read without deleting it. laenge is a byte count, so the number of values is
    // laenge divided by the element size; for example, 24 bytes of atoms on a 64-bit system give
    // 3.
    if (gdk_property_get(fenster, gdk_atom_intern(name, FALSE), gdk_atom_intern(typ, FALSE), 0, 64, FALSE,
                         &artGelesen, &format, &laenge, &daten) &&
        daten != nullptr) {
        if (std::string_view(typ) == "ATOM") {
            auto* atome = reinterpret_cast<GdkAtom*>(daten);
            for (gint i = 0; i < laenge / static_cast<gint>(sizeof(GdkAtom)); ++i) {
                // Atoms are cast to long so that hatZustand can compare them with an interned atom
                // cast the same way.
                werte.push_back(reinterpret_cast<long>(atome[i]));
            }
        } else {
            auto* zahlen = reinterpret_cast<long*>(daten);
            for (gint i = 0; i < laenge / static_cast<gint>(sizeof(long)); ++i) werte.push_back(zahlen[i]);
        }
        // The data GDK returned is released with g_free. When the read fails, the result is simply
        // an empty vector.
        g_free(daten);
    }
    return werte;
}

bool hatZustand(GdkWindow* fenster, const char* zustand) {
    // Interning the name yields the same GdkAtom that GDK puts in the state list, so comparing the
    // long values finds the state.
    auto gesucht = reinterpret_cast<long>(gdk_atom_intern(zustand, FALSE));
    auto zustaende = eigenschaft(fenster, "_NET_WM_STATE", "ATOM");
    return std::find(zustaende.begin(), zustaende.end(), gesucht) != zustaende.end();
}

long aktivesFenster() {
    // The root window's _NET_ACTIVE_WINDOW holds the X id of the focused window. When it is unset
    // the result is 0, which is no window's id.
    auto aktiv = eigenschaft(gdk_get_default_root_window(), "_NET_ACTIVE_WINDOW", "WINDOW");
    return aktiv.empty() ? 0 : aktiv.front();
}

constexpr long urgencyHint = 1L << 8;  // XUrgencyHint in the flags of WM_HINTS

// The window as the window manager sees it.
struct Sicht {
    bool sichtbar = false;
    bool oben = false;
    bool dringend = false;
    bool minimiert = false;
    bool fokus = false;
};

// The fixture holds a real GTK window, a GTK main loop, a single-worker pool and a register with
// the sound and window commands. fenster is declared before fensterSteuerung, whose lambda reads
// it only when called, so the window can be created later in SetUp.
class FensterAmWindowManager : public ::testing::Test {
protected:
    GtkWidget* fenster = nullptr;
    GtkHauptschleife schleife;
    Arbeiterpool arbeiter{1};
    Befehlsregister befehle{schleife, arbeiter};
    testhilfe::TempOrdner ordner;
    std::unique_ptr<AlarmModul> modul;
    GtkFenster fensterSteuerung{[this] { return GTK_WINDOW(fenster); }};
    GtkWachmodus wachmodus;

    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs the X server of scripts/testenv";
        fenster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(fenster), "kellvio");
        gtk_window_set_default_size(GTK_WINDOW(fenster), 400, 300);
        gtk_widget_realize(fenster);
        AlarmOptionen optionen;
        // PulseAudio is pointed at a socket path inside the fresh temporary folder, where no
        // server exists.
        optionen.pulseServer =
            "unix:" + (ordner.pfad() / "kein-ton").string();  // the window alone matters here
        optionen.protokoll = [](std::string_view) {};
        modul = std::make_unique<AlarmModul>(std::move(optionen));
        // The sound commands also take the window control. Both command sets go into the register
        // that the tests call.
        klangBefehleEintragen(befehle, modul->alarm(), modul->lautstaerke(), fensterSteuerung);
        fensterBefehleEintragen(befehle, fensterSteuerung, modul->alarm(), wachmodus);
    }

    void TearDown() override {
        // The alarm module is released first, then the window. The following pump lets pending
        // events run within this test.
        modul.reset();
        if (fenster != nullptr) gtk_widget_destroy(fenster);
        fenster = nullptr;
        pumpen(100ms);
    }

    long xid() const { return static_cast<long>(gdk_x11_window_get_xid(gtk_widget_get_window(fenster))); }

    Sicht sicht() {
        GdkWindow* gdk = gtk_widget_get_window(fenster);
        Sicht s;
        // Mapped as the X server reports it (GDK follows Map/UnmapNotify), not as GTK asked for it.
        auto zustand = gdk_window_get_state(gdk);
        // An iconified window counts as not visible, so a minimized window reads as hidden.
        s.sichtbar = (zustand & (GDK_WINDOW_STATE_WITHDRAWN | GDK_WINDOW_STATE_ICONIFIED)) == 0;
        s.oben = hatZustand(gdk, "_NET_WM_STATE_ABOVE");
        s.minimiert = hatZustand(gdk, "_NET_WM_STATE_HIDDEN");
        auto hinweise = eigenschaft(gdk, "WM_HINTS", "WM_HINTS");
        // The first long of WM_HINTS is its flags field, and bit 8 of it is the urgency hint.
        s.dringend = !hinweise.empty() && (hinweise.front() & urgencyHint) != 0;
        // The window has focus when the root's active window equals this window's X id.
        s.fokus = aktivesFenster() == xid();
        return s;
    }

    // Runs the GTK loop until the window manager reports the wanted state, or the limit passes.
    bool warten(const std::function<bool(const Sicht&)>& ziel, std::chrono::milliseconds grenze = 5s) {
        auto ende = testhilfe::Uhr::now() + grenze;
        for (;;) {
            // Drains all pending events without blocking, then syncs with the X server so the
            // property reads that follow see the window manager's latest changes.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            gdk_display_sync(gdk_display_get_default());
            // The target is checked once per round. With the 5 s default limit and 10 ms sleeps,
            // that is roughly 500 rounds.
            if (ziel(sicht())) return true;
            if (testhilfe::Uhr::now() >= ende) return false;
            std::this_thread::sleep_for(10ms);
        }
    }

    // For checks that something does NOT happen: the loop runs for the given time.
    static void pumpen(std::chrono::milliseconds dauer) {
        auto ende = testhilfe::Uhr::now() + dauer;
        while (testhilfe::Uhr::now() < ende) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    // The answer must arrive during the call itself, because no loop pass is run here. A command
    // that answers later fails this assertion.
    void aufrufen(const char* name, const Json& argumente = Json::object()) {
        std::optional<Antwort> antwort;
        befehle.aufrufen(name, argumente, [&](const Antwort& a) { antwort = a; });
        ASSERT_TRUE(antwort && antwort->ok()) << name;
    }

    // The alarm is started with a fixed tone at full volume and without raising the system volume.
    // nachVorne is passed through unchanged.
    void alarmStarten(bool nachVorne) {
        aufrufen(
            "alarm_starten",
            {{"ton", "klassik"}, {"lautstaerke", 1.0}, {"systemAnheben", false}, {"nachVorne", nachVorne}});
    }
};

TEST_F(FensterAmWindowManager, einAlarmHoltDasVersteckteFensterSichtbarNachObenUndDringend) {
    // The window was realized but never shown, so it starts out unmapped.
    alarmStarten(true);  // hidden in the tray until now
    EXPECT_TRUE(warten([](const Sicht& s) { return s.sichtbar && s.oben && s.dringend; }));
    // Sampling again after the pause catches any later step that takes back visibility, the above
    // state or urgency.
    pumpen(700ms);  // past the second pass
    auto danach = sicht();
    EXPECT_TRUE(danach.sichtbar && danach.oben && danach.dringend);

    aufrufen("alarm_stoppen");
    EXPECT_TRUE(warten([](const Sicht& s) { return !s.oben && !s.dringend; }));
    pumpen(200ms);
    EXPECT_TRUE(sicht().sichtbar) << "released, but it stays where it is";
}

TEST_F(FensterAmWindowManager, einAlarmHoltDenFokusVonEinemAnderenFenster) {
    gtk_widget_show(fenster);
    GtkWidget* anderes = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(anderes), 300, 200);
    gtk_widget_show(anderes);
    // A second window is shown and presented, and the wait confirms that it holds the focus before
    // the alarm starts.
    gtk_window_present(GTK_WINDOW(anderes));
    auto andereId = static_cast<long>(gdk_x11_window_get_xid(gtk_widget_get_window(anderes)));
    ASSERT_TRUE(warten([&](const Sicht&) { return aktivesFenster() == andereId; }));

    alarmStarten(true);
    EXPECT_TRUE(warten([](const Sicht& s) { return s.fokus && s.oben; }));
    aufrufen("alarm_stoppen");
    gtk_widget_destroy(anderes);
}

TEST_F(FensterAmWindowManager, einMinimiertesFensterWirdWiederhergestellt) {
    gtk_widget_show(fenster);
    ASSERT_TRUE(warten([](const Sicht& s) { return s.sichtbar; }));
    // Minimizing through GTK. The wait confirms that the window manager reports the window hidden
    // before the command runs.
    gtk_window_iconify(GTK_WINDOW(fenster));
    ASSERT_TRUE(warten([](const Sicht& s) { return s.minimiert && !s.sichtbar; }));
    aufrufen("fenster_nach_vorne", {{"an", true}});
    // With an set to true, the window manager must report the window visible, no longer hidden,
    // and above.
    EXPECT_TRUE(warten([](const Sicht& s) { return s.sichtbar && !s.minimiert && s.oben; }));
    aufrufen("fenster_nach_vorne", {{"an", false}});
}

TEST_F(FensterAmWindowManager, obenHaltenTutOhneAlarmNichtsUndMitAlarmHaeltEsOben) {
    gtk_widget_show(fenster);
    ASSERT_TRUE(warten([](const Sicht& s) { return s.sichtbar; }));
    // Without a running alarm, fenster_oben_halten leaves the above state unset; this is checked
    // after 700 ms.
    aufrufen("fenster_oben_halten");
    pumpen(700ms);
    EXPECT_FALSE(sicht().oben) << "no alarm, no change";

    // An alarm without nachVorne: holding the window up now sets the above state, but not the
    // urgency hint.
    alarmStarten(false);
    aufrufen("fenster_oben_halten");
    EXPECT_TRUE(warten([](const Sicht& s) { return s.oben && !s.dringend; }));
    aufrufen("alarm_stoppen");
    // Stopping the alarm clears the above state, and a later hold call no longer sets it.
    EXPECT_TRUE(warten([](const Sicht& s) { return !s.oben; }));
    aufrufen("fenster_oben_halten");
    pumpen(700ms);
    EXPECT_FALSE(sicht().oben) << "after the stop it no longer holds the window up";
}

}  // namespace
}  // namespace kellvio::linux
