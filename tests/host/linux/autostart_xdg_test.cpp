// The XDG autostart entry and the marker on a temporary folder, through the commands' logic.
#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../kern/temp_ordner.hpp"
#include "autostart_xdg.hpp"

namespace kellvio::linux {
namespace {

// Reads the whole file into one string, so tests can compare its text or search it.
std::string inhalt(const std::filesystem::path& pfad) {
    std::ifstream datei(pfad);
    std::stringstream text;
    text << datei.rdbuf();
    return text.str();
}

// Member order matters here: ordner is declared first, so pfad() is valid when eintrag and marker
// are initialized, and autostart is built after eintrag. The test itself creates neither the
// config nor the daten subfolder.
struct XdgOrdner {
    Testordner ordner;
    std::filesystem::path eintrag = ordner.pfad() / "config" / "autostart" / "de.kellvio.station.desktop";
    std::filesystem::path marker = ordner.pfad() / "daten" / "de.kellvio.station" / autostartMarkerName;
    XdgAutostart autostart{eintrag, std::filesystem::path("/opt/kellvio/kellvio")};

    // Fails the test when autostartSetzen answers with an error, but still returns an empty Json,
    // so the caller's own comparison runs instead of reading a missing value.
    Json setzen(bool an) {
        auto antwort = autostartSetzen(autostart, marker, an);
        EXPECT_TRUE(antwort.ok()) << antwort.fehler();
        return antwort.ok() ? antwort.wert() : Json();
    }
};

TEST(XdgAutostart, ausschaltenLegtDenMarkerSamtOrdnerAnUndBleibtNachEinemNeustartAus) {
    XdgOrdner xdg;
    // On a first start without a marker, autostartBeimStart returns nullopt, and afterwards the
    // entry counts as active.
    ASSERT_EQ(autostartBeimStart(xdg.autostart, xdg.marker), std::nullopt);
    ASSERT_TRUE(autostartAktiv(xdg.autostart));

    // Switching off answers false. It writes the marker with the text "1", creating the marker's
    // missing parent folders as the test name says, and deletes the entry.
    EXPECT_EQ(xdg.setzen(false), Json(false));
    EXPECT_EQ(inhalt(xdg.marker), "1");
    EXPECT_FALSE(std::filesystem::exists(xdg.eintrag));
    EXPECT_FALSE(autostartAktiv(xdg.autostart));

    // With the marker present, the start routine leaves the entry absent.
    EXPECT_EQ(autostartBeimStart(xdg.autostart, xdg.marker), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(xdg.eintrag)) << "a restart keeps the user's off";
}

TEST(XdgAutostart, einschaltenEntferntDenMarkerUndSchreibtDenEintrag) {
    XdgOrdner xdg;
    xdg.setzen(false);
    EXPECT_EQ(xdg.setzen(true), Json(true));
    EXPECT_FALSE(std::filesystem::exists(xdg.marker));
    std::string text = inhalt(xdg.eintrag);
    // Each line only has to occur somewhere in the file. Neither the order of the lines nor any
    // extra lines are checked.
    for (const char* zeile : {"[Desktop Entry]\n", "Type=Application\n", "Name=kellvio\n",
                              "TryExec=/opt/kellvio/kellvio\n", "Exec=/opt/kellvio/kellvio --autostart\n",
                              "Icon=de.kellvio.station\n", "X-GNOME-Autostart-enabled=true\n"}) {
        EXPECT_NE(text.find(zeile), std::string::npos) << zeile << " in\n" << text;
    }
}

TEST(XdgAutostart, einVomDesktopAusgeschalteterEintragIstAusBisErWiederEingeschaltetWird) {
    for (const char* schalter : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        XdgOrdner xdg;
        xdg.setzen(true);
        // Appends the desktop's own off switch to an entry that was just written as on.
        std::ofstream(xdg.eintrag, std::ios::app) << schalter << "\n";
        if (std::string(schalter).starts_with("X-GNOME")) {
            std::string text = inhalt(xdg.eintrag);
            // 31 is the length of "X-GNOME-Autostart-enabled=true\n", so exactly that line is
            // erased and only the =false line remains.
            text.erase(text.find("X-GNOME-Autostart-enabled=true\n"), 31);
            std::ofstream(xdg.eintrag) << text;
        }
        EXPECT_FALSE(autostartAktiv(xdg.autostart)) << schalter;
        // Switching on again still succeeds and answers true.
        EXPECT_EQ(xdg.setzen(true), Json(true)) << schalter;
    }
}

TEST(XdgAutostart, einVonAussenEntfernterEintragKommtBeimNaechstenStartWieder) {
    XdgOrdner xdg;
    xdg.setzen(true);
    // The entry is removed while no marker exists, so at the next start nothing says the user
    // turned it off and the entry is written again.
    std::filesystem::remove(xdg.eintrag);
    EXPECT_FALSE(autostartAktiv(xdg.autostart));
    EXPECT_EQ(autostartBeimStart(xdg.autostart, xdg.marker), std::nullopt);
    EXPECT_TRUE(autostartAktiv(xdg.autostart));
}

TEST(XdgAutostart, einPfadMitLeerzeichenUndSonderzeichenKommtAlsEinArgumentZurueck) {
    Testordner ordner;
    auto eintrag = ordner.pfad() / "k.desktop";
    // The path holds a space, a double quote, a dollar sign, a percent sign and a backslash. Each
    // of these needs escaping under key-file rules or Exec quoting.
    const std::string programm = "/home/anna/Meine Programme/kell\"vio $1 100% \\x";
    XdgAutostart autostart(eintrag, std::filesystem::path(programm));
    ASSERT_TRUE(autostart.einschalten().ok());

    // GLib's own desktop-entry reader: key-file unescaping, then the Exec quoting rules.
    GKeyFile* datei = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(datei, eintrag.c_str(), G_KEY_FILE_NONE, nullptr));
    char* exec = g_key_file_get_string(datei, "Desktop Entry", "Exec", nullptr);
    g_key_file_free(datei);
    ASSERT_NE(exec, nullptr);
    // Exec writes a literal percent as "%%". The loop keeps the first of each pair and skips the
    // second, so "100%%" becomes "100%" before the shell-style split.
    std::string ohneProzent;
    for (std::string_view rest(exec); !rest.empty(); rest.remove_prefix(1)) {
        ohneProzent += rest[0];
        if (rest.starts_with("%%")) rest.remove_prefix(1);
    }
    g_free(exec);
    gchar** argumente = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(ohneProzent.c_str(), nullptr, &argumente, nullptr));
    // Exactly two words must come back: the whole program path as one argument, then the flag.
    ASSERT_EQ(g_strv_length(argumente), 2U);
    EXPECT_EQ(std::string(argumente[0]), programm);
    EXPECT_EQ(std::string(argumente[1]), "--autostart");
    g_strfreev(argumente);
}

TEST(XdgAutostart, einUnlesbarerEintragZaehltAlsAus) {
    Testordner ordner;
    auto eintrag = ordner.pfad() / "k.desktop";
    std::ofstream(eintrag) << "kein [gültiger Eintrag\n\x01";
    // No program path is given, so einschalten has nothing to write.
    XdgAutostart autostart(eintrag, std::nullopt);
    // aktiv() reports an error for the unreadable file, and autostartAktiv treats that error as
    // off.
    EXPECT_FALSE(autostart.aktiv().ok());
    EXPECT_FALSE(autostartAktiv(autostart));
    EXPECT_FALSE(autostart.einschalten().ok()) << "without a program path nothing is written";
}

}  // namespace
}  // namespace kellvio::linux
