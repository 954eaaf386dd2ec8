/*
 * Checks secret names and values against the length limits in UTF-16 units, then makes a single
 * call to the store. A store failure passes through with the store's own message.
 */
#include "geheimnis.hpp"

namespace kellvio {

namespace {

// Returns the German message for a name that utf16Laenge cannot measure, that holds a zero byte,
// or that is longer than 513 UTF-16 units. No value means the name may be used.
std::optional<Fehler> namePruefen(const std::string& name) {
    auto laenge = utf16Laenge(name);
    // A zero byte would silently cut the name short in the store and hit another secret.
    if (!laenge || name.find('\0') != std::string::npos) return Fehler{"Ungültiger Name für ein Geheimnis"};
    if (*laenge > geheimnisNameHoechstlaenge) {
        return Fehler{"Der Name eines Geheimnisses darf höchstens 513 Zeichen lang sein"};
    }
    return std::nullopt;
}

}  // namespace

// For the name "geraet" this gives "geraet.kellvio".
std::string geheimnisBezeichnung(std::string_view name) {
    return std::string(name) + "." + std::string(geheimnisDienst);
}

Antwort geheimnisLesen(Geheimnisspeicher& speicher, const std::string& name) {
    if (auto fehler = namePruefen(name)) return *fehler;
    auto gelesen = speicher.lesen(name);
    if (!gelesen) return Fehler{gelesen.fehler()};
    if (!gelesen.wert()) return Json(nullptr);
    const std::string& wert = *gelesen.wert();
    if (!utf16Laenge(wert)) return Fehler{"Das gespeicherte Geheimnis ist kein gültiger Text"};
    return Json(wert);
}

Antwort geheimnisSchreiben(Geheimnisspeicher& speicher, const std::string& name,
                           const std::optional<std::string>& wert) {
    // The name is checked before anything else, so an invalid name with a null value never removes
    // a secret.
    if (auto fehler = namePruefen(name)) return *fehler;
    if (!wert) {
        auto entfernt = speicher.entfernen(name);
        if (!entfernt) return Fehler{entfernt.fehler()};
        return Json(nullptr);
    }
    auto laenge = utf16Laenge(*wert);
    if (!laenge) return Fehler{"Das Geheimnis ist kein gültiger Text"};
    // A value of 1281 UTF-16 units is refused here, and the store is not called.
    if (*laenge > geheimnisHoechstlaenge) {
        return Fehler{"Das Geheimnis ist zu lang (höchstens 1280 Zeichen) – nichts gespeichert"};
    }
    auto geschrieben = speicher.schreiben(name, *wert);
    if (!geschrieben) return Fehler{geschrieben.fehler()};
    return Json(nullptr);
}

}  // namespace kellvio
