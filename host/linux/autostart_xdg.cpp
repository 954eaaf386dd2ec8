/*
 * Reads, writes and removes the user's XDG autostart desktop entry through GLib key files and
 * std::filesystem, and returns failures as Fehler texts rather than exceptions. aktiv treats a
 * missing file as off and otherwise checks the desktop's switch-off keys. einschalten needs a
 * known program path. The free helpers derive the entry path, the marker path and the running
 * program's path.
 */
#include "autostart_xdg.hpp"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "version.hpp"

namespace kellvio::linux {

namespace {

constexpr const char* gruppe = "Desktop Entry";

struct KeyFileFrei {
    void operator()(GKeyFile* datei) const { g_key_file_free(datei); }
};
struct FehlerFrei {
    void operator()(GError* fehler) const { g_error_free(fehler); }
};

std::string fehlerText(GError* fehler) {
    // Takes ownership so the GError is freed on return; the message is copied into the returned
    // string before the holder frees it.
    std::unique_ptr<GError, FehlerFrei> halter(fehler);
    return fehler != nullptr ? fehler->message : "unbekannter Fehler";
}

// A boolean key the desktop set; a missing or unreadable one counts as not set.
bool schalter(GKeyFile* datei, const char* schluessel, bool wert) {
    GError* fehler = nullptr;
    bool gelesen = g_key_file_get_boolean(datei, gruppe, schluessel, &fehler) != FALSE;
    if (fehler != nullptr) {
        g_error_free(fehler);
        return false;
    }
    // Example: Hidden=true checked with wert true gives true, which aktiv reads as switched off;
    // X-GNOME-Autostart-enabled=true checked with wert false gives false.
    return gelesen == wert;
}

}  // namespace

Ergebnis<bool> XdgAutostart::aktiv() {
    std::error_code fehler;
    // The error_code overload keeps a permission error apart from a plain missing file, which
    // counts as off.
    if (!std::filesystem::exists(eintrag_, fehler)) {
        if (fehler) return Fehler{fehler.message()};
        return false;
    }
    std::unique_ptr<GKeyFile, KeyFileFrei> datei(g_key_file_new());
    GError* ladefehler = nullptr;
    if (g_key_file_load_from_file(datei.get(), eintrag_.c_str(), G_KEY_FILE_NONE, &ladefehler) == FALSE) {
        return Fehler{fehlerText(ladefehler)};
    }
    return !schalter(datei.get(), "Hidden", true) &&
           !schalter(datei.get(), "X-GNOME-Autostart-enabled", false);
}

Status XdgAutostart::einschalten() {
    if (!programm_) return Fehler{"Der Pfad des Programms ist unbekannt"};
    std::error_code fehler;
    std::filesystem::create_directories(eintrag_.parent_path(), fehler);
    if (fehler) return Fehler{fehler.message() + " (" + eintrag_.parent_path().string() + ")"};
    std::string text = autostartEintrag(*programm_, anwendungsId);
    GError* schreibfehler = nullptr;
    // Written to a temporary file and renamed, so a session starting meanwhile never reads half an entry.
    if (g_file_set_contents(eintrag_.c_str(), text.data(), static_cast<gssize>(text.size()),
                            &schreibfehler) == FALSE) {
        return Fehler{fehlerText(schreibfehler)};
    }
    return erfolg();
}

Status XdgAutostart::ausschalten() {
    std::error_code fehler;
    std::filesystem::remove(eintrag_, fehler);
    if (fehler) return Fehler{fehler.message() + " (" + eintrag_.string() + ")"};
    return erfolg();
}

std::filesystem::path autostartEintragPfad() {
    return std::filesystem::path(g_get_user_config_dir()) / "autostart" /
           (std::string(anwendungsId) + ".desktop");
}

Markerpfad autostartMarkerPfad() {
    const char* daten = g_get_user_data_dir();
    // An unset or empty data folder yields no marker path rather than a relative one.
    if (daten == nullptr || *daten == '\0') return std::nullopt;
    return std::filesystem::path(daten) / anwendungsId / autostartMarkerName;
}

std::optional<std::filesystem::path> eigenerProgrammpfad() {
    std::error_code fehler;
    // Reads the /proc/self/exe link to get the running binary's path; if it cannot be read, the
    // result is empty.
    auto pfad = std::filesystem::read_symlink("/proc/self/exe", fehler);
    if (fehler) return std::nullopt;
    return pfad;
}

}  // namespace kellvio::linux
