/*
 * Turns a decoded RGBA logo into an ESC/POS GS v 0 raster command. logoMass picks a printed size
 * that is a multiple of 8 dots wide, and lanczos3 scales to it in two separable passes with
 * precomputed weight windows. rasterBefehl then maps each pixel to a brightness on white paper,
 * dithers it to black and white and packs eight dots per byte.
 */
#include "logo_raster.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kellvio {

namespace {

constexpr double kRadius = 3.0;

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczosKern(double x) { return std::abs(x) < kRadius ? sinc(x) * sinc(x / kRadius) : 0.0; }

// The source samples and their normalised weights for one output position.
struct Fenster {
    std::uint32_t anfang = 0;
    std::vector<double> gewichte;
};

// For each output position, gives the source range under the kernel and weights that sum to 1.
// Example: shrinking 1000 to 250 gives ratio 4 and reach 12. Position 0 is centred at 2.0, so
// samples 0 to 13 take part (the range is clamped from −10 and 14).
std::vector<Fenster> fensterBerechnen(std::uint32_t quelle, std::uint32_t ziel) {
    const double verhaeltnis = static_cast<double>(quelle) / ziel;
    const double dehnung = std::max(verhaeltnis, 1.0);  // shrinking widens the window: no aliasing
    const double reichweite = kRadius * dehnung;
    std::vector<Fenster> fenster(ziel);
    for (std::uint32_t o = 0; o < ziel; ++o) {
        const double mitte = (o + 0.5) * verhaeltnis;
        const auto links =
            static_cast<std::int64_t>(std::clamp(std::floor(mitte - reichweite), 0.0, quelle - 1.0));
        const auto rechts = static_cast<std::int64_t>(std::clamp(
            std::ceil(mitte + reichweite), static_cast<double>(links + 1), static_cast<double>(quelle)));
        std::vector<double> roh;
        double summe = 0.0;
        for (std::int64_t i = links; i < rechts; ++i) {
            roh.push_back(lanczosKern((static_cast<double>(i) + 0.5 - mitte) / dehnung));
            summe += roh.back();
        }
        auto& f = fenster[o];
        f.anfang = static_cast<std::uint32_t>(links);
        for (double g : roh)
            f.gewichte.push_back(summe != 0.0 ? g / summe : 1.0 / static_cast<double>(roh.size()));
    }
    return fenster;
}

// The kernel's negative lobes can push a value below 0 or above 255 at sharp edges, so the value
// is rounded and clamped.
std::uint8_t kanal(double wert) { return static_cast<std::uint8_t>(std::clamp(std::lround(wert), 0L, 255L)); }

}  // namespace

Logomass logoMass(std::uint32_t bildBreite, std::uint32_t bildHoehe, std::uint32_t breitePunkte) {
    const std::uint64_t wi = std::max<std::uint32_t>(bildBreite, 1);
    const std::uint64_t hi = std::max<std::uint32_t>(bildHoehe, 1);
    // floor(min(halbe Breite / Wi, 200 / Hi, 1) × Wi), each term taken exactly
    std::uint64_t w = std::min({std::uint64_t{breitePunkte / 2}, kLogoHoechstHoehe * wi / hi, wi});
    // Rounded down to a whole byte of dots; a result that would be too narrow falls back to 8.
    // Example: 300×100 at 576 dots gives min(288, 600, 300) = 288, then height (57600 + 300) / 600
    // = 96.
    w -= w % 8;
    if (w == 0) w = 8;
    const std::uint64_t h = (2 * w * hi + wi) / (2 * wi);  // w × Hi / Wi, halves rounded up
    return {static_cast<std::uint32_t>(w),
            static_cast<std::uint32_t>(std::clamp<std::uint64_t>(h, 1, kLogoHoechstHoehe))};
}

Bild lanczos3(const Bild& quelle, Logomass ziel) {
    const std::uint32_t qb = quelle.breite;
    const auto senkrecht = fensterBerechnen(quelle.hoehe, ziel.hoehe);
    const auto waagrecht = fensterBerechnen(qb, ziel.breite);

    // Rows first: the intermediate is only as tall as the result, whatever the source's height.
    std::vector<double> zwischen(static_cast<std::size_t>(qb) * ziel.hoehe * 4, 0.0);
    // Each output row is a weighted sum of whole source rows at full source width, kept in double.
    for (std::uint32_t y = 0; y < ziel.hoehe; ++y) {
        double* zeile = &zwischen[static_cast<std::size_t>(y) * qb * 4];
        const auto& f = senkrecht[y];
        for (std::size_t k = 0; k < f.gewichte.size(); ++k) {
            const std::uint8_t* q = &quelle.rgba[(f.anfang + k) * static_cast<std::size_t>(qb) * 4];
            const double g = f.gewichte[k];
            for (std::size_t i = 0; i < static_cast<std::size_t>(qb) * 4; ++i) zeile[i] += g * q[i];
        }
    }

    Bild ergebnis{ziel.breite, ziel.hoehe,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(ziel.breite) * ziel.hoehe * 4)};
    for (std::uint32_t y = 0; y < ziel.hoehe; ++y) {
        const double* zeile = &zwischen[static_cast<std::size_t>(y) * qb * 4];
        for (std::uint32_t x = 0; x < ziel.breite; ++x) {
            const auto& f = waagrecht[x];
            double summe[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < f.gewichte.size(); ++k) {
                const double* p = &zeile[(f.anfang + k) * 4];
                for (int c = 0; c < 4; ++c) summe[c] += f.gewichte[k] * p[c];
            }
            std::uint8_t* ziel_ = &ergebnis.rgba[(static_cast<std::size_t>(y) * ziel.breite + x) * 4];
            for (int c = 0; c < 4; ++c) ziel_[c] = kanal(summe[c]);
        }
    }
    return ergebnis;
}

double helligkeit(std::uint8_t rot, std::uint8_t gruen, std::uint8_t blau, std::uint8_t alpha) {
    const double luminanz = (0.299 * rot + 0.587 * gruen + 0.114 * blau) / 255.0;
    // An exponent below 1 lightens mid tones so they print less dark: luminance 0.5 becomes about
    // 0.68, roughly 174 of 255. A fully transparent pixel gives 255, which is white.
    const double aufgehellt = std::pow(luminanz, 0.55);
    // (1 − a) × 255 + g × 255 × a with a = A / 255, written so that 255 − A stays an exact integer:
    // a black pixel with alpha 127 must come out at 128 (white), not a rounding error below it.
    return (255.0 - alpha) + aufgehellt * alpha;
}

// Floyd–Steinberg dithering at threshold 128 over the brightness values, with each dot's error
// spread to the right and onto the row below. Set bits are black dots, most significant bit
// leftmost: x = 10 sets 0x20 in byte 1 of its row.
std::vector<std::uint8_t> rasterBefehl(const Bild& bild) {
    const std::uint32_t b = bild.breite;
    const std::uint32_t h = bild.hoehe;
    std::vector<double> v(static_cast<std::size_t>(b) * h);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::uint8_t* p = &bild.rgba[i * 4];
        v[i] = helligkeit(p[0], p[1], p[2], p[3]);
    }

    const std::uint32_t zeilenBytes = b / 8;
    // Counts are little-endian: 288 dots wide gives 36 bytes per row, sent as 0x24 0x00.
    const std::array<std::uint8_t, 8> kopfzeile{
        /* GS v 0, normal size */ 0x1D,
        0x76,
        0x30,
        0x00,
        /* bytes per row */ static_cast<std::uint8_t>(zeilenBytes & 0xFF),
        static_cast<std::uint8_t>(zeilenBytes >> 8),
        /* rows */ static_cast<std::uint8_t>(h & 0xFF),
        static_cast<std::uint8_t>(h >> 8)};
    // One allocation of the whole command, the head copied in front.
    const std::size_t kopf = kopfzeile.size();
    std::vector<std::uint8_t> befehl(kopf + static_cast<std::size_t>(zeilenBytes) * h, 0);
    std::copy(kopfzeile.begin(), kopfzeile.end(), befehl.begin());

    auto verteilen = [&](std::int64_t x, std::int64_t y, double anteil) {
        // Error that would fall left of the first column, right of the last column or below the
        // last row is dropped.
        if (x < 0 || x >= b || y >= h) return;
        v[static_cast<std::size_t>(y) * b + static_cast<std::size_t>(x)] += anteil;
    };
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < b; ++x) {
            const double alt = v[static_cast<std::size_t>(y) * b + x];
            const bool schwarz = alt < 128.0;
            // The error is what the chosen dot misses: a value of 100 printed black leaves +100 to
            // pass on, and a value of 200 printed white leaves −55.
            const double fehler = schwarz ? alt : alt - 255.0;
            if (schwarz) befehl[kopf + static_cast<std::size_t>(y) * zeilenBytes + x / 8] |= 0x80 >> (x % 8);
            verteilen(x + 1, y, fehler * 7 / 16);
            verteilen(std::int64_t{x} - 1, y + 1, fehler * 3 / 16);
            verteilen(x, y + 1, fehler * 5 / 16);
            verteilen(x + 1, y + 1, fehler * 1 / 16);
        }
    }
    return befehl;
}

}  // namespace kellvio
