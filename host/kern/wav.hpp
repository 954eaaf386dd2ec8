#pragma once
// Mono 16-bit PCM WAV in memory: the one container the built-in sounds use.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ergebnis.hpp"

namespace kellvio {

// A decoded sound. The samples are shared so a player can hold them while it plays.
struct Klang {
    std::uint32_t rate = 0;
    std::shared_ptr<const std::vector<std::int16_t>> proben;
};

// RIFF/WAVE with exactly one "fmt " chunk (PCM, mono, 16-bit) and one "data" chunk.
std::vector<std::uint8_t> wavSchreiben(std::span<const std::int16_t> proben, std::uint32_t rate);

// Reads PCM mono 16-bit; unknown chunks are skipped, every length is checked against the data.
Ergebnis<Klang> wavLesen(std::span<const std::uint8_t> datei);

}  // namespace kellvio
