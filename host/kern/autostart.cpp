#include "autostart.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

#include "version.hpp"

namespace kellvio {

namespace {

Status markerSchreiben(const std::filesystem::path& marker) {
    std::error_code ignoriert;
    std::filesystem::create_directories(marker.parent_path(), ignoriert);
    std::ofstream datei(marker, std::ios::binary | std::ios::trunc);
    if (datei) datei << '1';
    if (datei) datei.close();
    if (!datei)
        return Fehler{std::string(std::strerror(errno != 0 ? errno : EIO)) + " (" + marker.string() + ")"};
    return erfolg();
}

// Characters that make the Desktop Entry rules demand a quoted argument.
constexpr std::string_view reserviert = " \t\n\"'\\><~|&;$*?#()`";

std::string zitiert(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(reserviert) == std::string::npos) return argument;
    std::string ergebnis = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') ergebnis += '\\';
        ergebnis += c;
    }
    return ergebnis + '"';
}

// "%" starts a field code in Exec and is doubled to stand for itself, quoted or not.
std::string prozentVerdoppelt(const std::string& text) {
    std::string ergebnis;
    for (char c : text) ergebnis += c == '%' ? std::string("%%") : std::string(1, c);
    return ergebnis;
}

// The key file's own escapes for string values, applied after the quoting.
std::string schluesseldateiText(const std::string& wert) {
    std::string ergebnis;
    for (char c : wert) {
        switch (c) {
            case '\\': ergebnis += "\\\\"; break;
            case '\n': ergebnis += "\\n"; break;
            case '\t': ergebnis += "\\t"; break;
            case '\r': ergebnis += "\\r"; break;
            default: ergebnis += c;
        }
    }
    return ergebnis;
}

}  // namespace

bool autostartAktiv(Autostart& autostart) {
    auto antwort = autostart.aktiv();
    return antwort.ok() && antwort.wert();
}

Antwort autostartSetzen(Autostart& autostart, const Markerpfad& marker, bool an) {
    if (marker && an) {
        std::error_code ignoriert;
        std::filesystem::remove(*marker, ignoriert);
    }
    if (marker && !an) {
        if (auto geschrieben = markerSchreiben(*marker); !geschrieben) return Fehler{geschrieben.fehler()};
    }
    if (auto geschaltet = an ? autostart.einschalten() : autostart.ausschalten(); !geschaltet) {
        return Fehler{geschaltet.fehler()};
    }
    auto zustand = autostart.aktiv();
    if (!zustand) return Fehler{zustand.fehler()};
    return Json(zustand.wert());
}

std::optional<std::string> autostartBeimStart(Autostart& autostart, const Markerpfad& marker) {
    std::error_code fehler;
    // A marker whose existence cannot be tested counts as absent: the entry is switched on.
    if (marker && std::filesystem::exists(*marker, fehler) && !fehler) return std::nullopt;
    auto geschaltet = autostart.einschalten();
    if (geschaltet) return std::nullopt;
    return "Autostart konnte nicht eingeschaltet werden: " + geschaltet.fehler();
}

std::string autostartExec(const std::filesystem::path& programm) {
    return schluesseldateiText(prozentVerdoppelt(zitiert(programm.string())) + " " + autostartArgument);
}

std::string autostartEintrag(const std::filesystem::path& programm, const std::string& symbol) {
    return std::string("[Desktop Entry]\n") +
           "Type=Application\n"
           "Name=" +
           produktName + "\n" + "Comment=" + paketBeschreibung + "\n" +
           // Desktops skip an entry whose program is gone, so an uninstall (apt remove) leaves
           // no start that fails at every log-in.
           "TryExec=" + schluesseldateiText(programm.string()) + "\n" + "Exec=" + autostartExec(programm) +
           "\n" + "Icon=" + schluesseldateiText(symbol) + "\n" +
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace kellvio
