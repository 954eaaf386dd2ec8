/*
 * Looks up the fixed sound table by sound or by name, and renders a sound into a WAV file.
 */
#include "ton.hpp"

#include "wav.hpp"

namespace kellvio {

const TonEintrag& tonEintrag(Ton ton) {
    for (const auto& eintrag : tonTabelle) {
        if (eintrag.ton == ton) return eintrag;
    }
    // Unlisted values fall back to the first entry.
    return tonTabelle.front();
}

Ton tonFuerName(std::string_view name) {
    for (const auto& eintrag : tonTabelle) {
        if (eintrag.name == name) return eintrag.ton;
    }
    return Ton::Klassik;
}

std::vector<std::uint8_t> tonWav(Ton ton) { return wavSchreiben(tonProben(ton), tonRate); }

}  // namespace kellvio
