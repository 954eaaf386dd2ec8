#pragma once
// The built-in sounds as compiled-in WAV files (generated at build time by toene_erzeugen).
#include <cstdint>
#include <span>

#include "ton.hpp"

namespace kellvio::linux {

// Any thread; the data lives as long as the program.
std::span<const std::uint8_t> tonDatei(Ton ton);

}  // namespace kellvio::linux
