#include "geheimnis.hpp"

namespace kellvio {

namespace {

// Length of the UTF-8 sequence that starts with `kopf`, 0 for a byte that cannot start one.
std::size_t folgenLaenge(unsigned char kopf) {
    if (kopf < 0x80) return 1;
    if (kopf >= 0xc2 && kopf <= 0xdf) return 2;
    if (kopf >= 0xe0 && kopf <= 0xef) return 3;
    if (kopf >= 0xf0 && kopf <= 0xf4) return 4;
    return 0;
}

std::optional<char32_t> zeichenLesen(std::string_view text, std::size_t an, std::size_t laenge) {
    auto kopf = static_cast<unsigned char>(text[an]);
    if (laenge == 1) return kopf;
    char32_t zeichen = kopf & (0x7f >> laenge);
    for (std::size_t i = 1; i < laenge; ++i) {
        auto folge = static_cast<unsigned char>(text[an + i]);
        if ((folge & 0xc0) != 0x80) return std::nullopt;
        zeichen = (zeichen << 6) | (folge & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    static constexpr char32_t kleinstes[] = {0, 0, 0x80, 0x800, 0x10000};
    if (zeichen < kleinstes[laenge] || (zeichen >= 0xd800 && zeichen <= 0xdfff) || zeichen > 0x10ffff) {
        return std::nullopt;
    }
    return zeichen;
}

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

std::string geheimnisBezeichnung(std::string_view name) {
    return std::string(name) + "." + std::string(geheimnisDienst);
}

std::optional<std::size_t> utf16Laenge(std::string_view text) {
    std::size_t einheiten = 0;
    for (std::size_t an = 0; an < text.size();) {
        std::size_t laenge = folgenLaenge(static_cast<unsigned char>(text[an]));
        if (laenge == 0 || laenge > text.size() - an) return std::nullopt;
        auto zeichen = zeichenLesen(text, an, laenge);
        if (!zeichen) return std::nullopt;
        einheiten += *zeichen >= 0x10000 ? 2 : 1;
        an += laenge;
    }
    return einheiten;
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
    if (auto fehler = namePruefen(name)) return *fehler;
    if (!wert) {
        auto entfernt = speicher.entfernen(name);
        if (!entfernt) return Fehler{entfernt.fehler()};
        return Json(nullptr);
    }
    auto laenge = utf16Laenge(*wert);
    if (!laenge) return Fehler{"Das Geheimnis ist kein gültiger Text"};
    if (*laenge > geheimnisHoechstlaenge) {
        return Fehler{"Das Geheimnis ist zu lang (höchstens 1280 Zeichen) – nichts gespeichert"};
    }
    auto geschrieben = speicher.schreiben(name, *wert);
    if (!geschrieben) return Fehler{geschrieben.fehler()};
    return Json(nullptr);
}

}  // namespace kellvio
