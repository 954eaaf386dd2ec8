#pragma once
// The five built-in sounds: names, exact lengths and their deterministic synthesis.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kellvio {

enum class Ton { Klassik, Dringend, Glocke, Sirene, Warnung };

inline constexpr std::uint32_t tonRate = 44100;
inline constexpr std::int16_t tonSpitze = 31128;

struct TonEintrag {
    Ton ton;
    std::string_view name;
    std::size_t proben;    // length; the alarm loop repeats whole files, so this is the rhythm
    std::size_t stilleAb;  // every sample from here to the end is zero
};

inline constexpr std::array<TonEintrag, 5> tonTabelle{{
    {Ton::Klassik, "klassik", 167'580, 141'120},
    {Ton::Dringend, "dringend", 52'920, 30'208},
    {Ton::Glocke, "glocke", 76'734, 54'684},
    {Ton::Sirene, "sirene", 101'430, 88'200},
    {Ton::Warnung, "warnung", 50'714, 41'895},
}};

const TonEintrag& tonEintrag(Ton ton);

// Exact, case-sensitive match; anything else plays "klassik".
Ton tonFuerName(std::string_view name);

// The sound's samples at 44,100 Hz, peak exactly 31,128. Same input, same bytes, every build.
std::vector<std::int16_t> tonProben(Ton ton);

// The sound as a complete WAV file.
std::vector<std::uint8_t> tonWav(Ton ton);

}  // namespace kellvio
