/*
 * Caches finished logo commands per address and paper width, and fills the cache on a miss. On a
 * miss it downloads, decodes, scales with Lanczos-3, dithers and packs, then encodes in Base64.
 */
#include "logo.hpp"

#include "base64.hpp"
#include "logo_bild.hpp"
#include "logo_raster.hpp"

namespace kellvio {

std::optional<std::string> Logospeicher::finden(const std::string& url, std::uint32_t breitePunkte) const {
    std::lock_guard sperre(sperre_);
    // The key is the pair, so the same address at 384 and at 576 dots makes two entries.
    auto treffer = eintraege_.find({url, breitePunkte});
    if (treffer == eintraege_.end()) return std::nullopt;
    return treffer->second;
}

void Logospeicher::ablegen(const std::string& url, std::uint32_t breitePunkte, std::string befehlBase64) {
    std::lock_guard sperre(sperre_);
    // An existing entry is replaced, so when two loads of the same logo both missed, the last one
    // to finish stays stored.
    eintraege_[{url, breitePunkte}] = std::move(befehlBase64);
}

Logospeicher& logoSpeicher() {
    // A function-local static is initialised once, even when the first calls are concurrent.
    static Logospeicher speicher;
    return speicher;
}

Ergebnis<std::string> logoLaden(const std::string& url, std::uint32_t breitePunkte, Logospeicher& speicher,
                                const Abrufgrenzen& grenzen) {
    if (auto treffer = speicher.finden(url, breitePunkte)) return *std::move(treffer);

    auto daten = logoHerunterladen(url, grenzen);
    if (!daten) return Fehler{daten.fehler()};
    auto bild = bildDekodieren(daten.wert());
    if (!bild) return Fehler{bild.fehler()};

    const Logomass mass = logoMass(bild.wert().breite, bild.wert().hoehe, breitePunkte);
    const auto befehl = rasterBefehl(lanczos3(bild.wert(), mass));
    std::string text = base64Kodieren(befehl);
    speicher.ablegen(url, breitePunkte, text);
    return text;
}

}  // namespace kellvio
