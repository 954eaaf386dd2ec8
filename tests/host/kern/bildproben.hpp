#pragma once
// Small pictures made in the test, in every logo format the host reads.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "logo_raster.hpp"

namespace kellvio::test {

Bild einfarbig(std::uint32_t breite, std::uint32_t hoehe, std::array<std::uint8_t, 4> rgba);

std::string alsPng(const Bild& bild);
std::string alsJpeg(const Bild& bild);
std::string alsWebp(const Bild& bild);  // lossless, a plain still picture

// The smallest transparent GIF, as it is found all over the web.
std::string transparentesGif();

// A PNG header that declares a size but carries no image data.
std::string pngKopf(std::uint32_t breite, std::uint32_t hoehe);

// One frame of an animation: the picture at its place on the canvas (even x and y, as WebP
// stores half the offset).
struct Animationsbild {
    Bild bild;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// An animated WebP put together chunk by chunk (VP8X, ANIM, one ANMF per frame around a
// lossless still), so that only libwebp's encoder is needed.
std::string animiertesWebp(std::uint32_t breite, std::uint32_t hoehe,
                           const std::vector<Animationsbild>& bilder);

}  // namespace kellvio::test
