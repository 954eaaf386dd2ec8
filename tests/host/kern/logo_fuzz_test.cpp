// Fuzzer of the logo's decode path: the bytes come from the network, so seeded random mutations
// of small valid PNG, JPEG, GIF and WebP files (still and animated) — flipped bits, overwritten
// and inserted bytes, cuts, repeated slices, and header sizes set to zero, huge or odd values —
// go through decoding, scaling and the raster command, as a downloaded logo does. Every input
// must end in a well-formed raster command or one of the decoder's German messages.
// KELLVIO_SEED replays a failure; the ASan build runs the same test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bildproben.hpp"
#include "logo_bild.hpp"
#include "logo_raster.hpp"

namespace kellvio {
namespace {

constexpr int kRundenJeVorlage = 1000;

unsigned saat() {
    const char* wert = std::getenv("KELLVIO_SEED");
    return wert != nullptr ? static_cast<unsigned>(std::strtoul(wert, nullptr, 10)) : 20261215U;
}

const std::set<std::string> kMeldungen{
    "Logo-Format wird nicht unterstützt.",
    "Logo-Bild ist leer (0 Pixel).",
    "Logo-Bild ist zu groß (höchstens 8192 Pixel je Seite und 16 Megapixel).",
};

Bild verlauf(std::uint32_t breite, std::uint32_t hoehe) {
    Bild bild{breite, hoehe, {}};
    for (std::uint32_t y = 0; y < hoehe; ++y) {
        for (std::uint32_t x = 0; x < breite; ++x) {
            bild.rgba.insert(bild.rgba.end(),
                             {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 32),
                              static_cast<std::uint8_t>(x * y), static_cast<std::uint8_t>(255 - x)});
        }
    }
    return bild;
}

// Where each format keeps its sides, so the mutations can lie about them.
struct Feld {
    std::size_t stelle;
    int bytes;
    bool grossEndian;
};

struct Vorlage {
    const char* name;
    std::string datei;
    std::vector<Feld> masse;
};

std::vector<Vorlage> vorlagen() {
    const Bild bild = verlauf(16, 8);
    std::string jpeg = test::alsJpeg(bild);
    std::vector<Feld> jpegMasse;
    // The frame header (SOF0 or SOF2): marker, length, precision, height, width.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marke = static_cast<unsigned char>(jpeg[i + 1]);
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marke == 0xC0 || marke == 0xC2)) {
            jpegMasse = {{i + 5, 2, true}, {i + 7, 2, true}};
            break;
        }
    }
    return {
        {"png", test::alsPng(bild), {{16, 4, true}, {20, 4, true}}},
        {"jpeg", jpeg, jpegMasse},
        // Logical screen and the image descriptor's sides.
        {"gif", test::transparentesGif(), {{6, 2, false}, {8, 2, false}, {32, 2, false}, {34, 2, false}}},
        // VP8L: 14-bit sides right behind the signature byte; written whole here, which also
        // garbles the bits around them.
        {"webp", test::alsWebp(bild), {{21, 2, false}, {22, 2, false}}},
        // VP8X canvas (24 bits each) and the first frame's sides in its ANMF header.
        {"webp-animiert",
         test::animiertesWebp(16, 8, {{bild, 0, 0}, {test::einfarbig(4, 4, {1, 2, 3, 4}), 2, 2}}),
         {{24, 3, false}, {27, 3, false}, {58, 3, false}, {61, 3, false}}},
    };
}

class Mutierer {
public:
    explicit Mutierer(unsigned saat) : gen_(saat) {}

    std::string mutieren(const Vorlage& vorlage) {
        std::string daten = vorlage.datei;
        const int schritte = ganz(1, 4);
        for (int i = 0; i < schritte; ++i) schritt(daten, vorlage.masse);
        return daten;
    }

private:
    std::size_t stelle(const std::string& daten) {
        return daten.empty() ? 0 : static_cast<std::size_t>(ganz(0, static_cast<int>(daten.size()) - 1));
    }

    int ganz(int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(gen_); }

    // Zero, one, just over a limit, the largest values of the field, or a small random one;
    // sizes between 300 and the limits are left out so every round stays quick, also under ASan.
    std::uint32_t mass() {
        static const std::uint32_t besondere[] = {0,      1,        2,          8193,      16385,
                                                  0xFFFF, 0xFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
        if (ganz(0, 2) == 0) return static_cast<std::uint32_t>(ganz(0, 300));
        return besondere[ganz(0, 8)];
    }

    void schritt(std::string& daten, const std::vector<Feld>& masse) {
        if (daten.empty()) return;
        switch (ganz(0, 6)) {
            case 0: daten[stelle(daten)] ^= static_cast<char>(1 << ganz(0, 7)); break;
            case 1: daten[stelle(daten)] = static_cast<char>(ganz(0, 255)); break;
            case 2: daten.resize(stelle(daten)); break;
            case 3:
                daten.insert(stelle(daten), std::string(static_cast<std::size_t>(ganz(1, 16)),
                                                        static_cast<char>(ganz(0, 255))));
                break;
            case 4: {
                const std::size_t von = stelle(daten);
                const auto laenge = static_cast<std::size_t>(ganz(1, 64));
                daten.insert(stelle(daten), daten.substr(von, laenge));
                break;
            }
            default: {
                if (masse.empty()) break;
                const Feld& feld =
                    masse[static_cast<std::size_t>(ganz(0, static_cast<int>(masse.size()) - 1))];
                const std::uint32_t wert = mass();
                for (int b = 0; b < feld.bytes && feld.stelle + static_cast<std::size_t>(b) < daten.size();
                     ++b) {
                    const int verschiebung = 8 * (feld.grossEndian ? feld.bytes - 1 - b : b);
                    daten[feld.stelle + static_cast<std::size_t>(b)] =
                        static_cast<char>((wert >> verschiebung) & 0xFF);
                }
            }
        }
    }

    std::mt19937 gen_;
};

// Ends the way a downloaded logo does: the raster command for 80 mm paper, or a message.
std::string pruefen(const std::string& datei) {
    auto bild = bildDekodieren({reinterpret_cast<const std::uint8_t*>(datei.data()), datei.size()});
    if (!bild.ok()) return kMeldungen.contains(bild.fehler()) ? "" : "fremde Meldung: " + bild.fehler();
    const Bild& b = bild.wert();
    if (b.breite == 0 || b.hoehe == 0 || b.breite > kLogoHoechstSeite || b.hoehe > kLogoHoechstSeite ||
        std::uint64_t{b.breite} * b.hoehe > kLogoHoechstPixel)
        return "Bild mit unzulässigen Seiten";
    if (b.rgba.size() != std::size_t{b.breite} * b.hoehe * 4) return "Pixelzahl passt nicht zu den Seiten";
    const Logomass mass = logoMass(b.breite, b.hoehe, 576);
    const auto befehl = rasterBefehl(lanczos3(b, mass));
    const std::size_t erwartet = 8 + std::size_t{mass.breite} / 8 * mass.hoehe;
    if (befehl.size() != erwartet || befehl[0] != 0x1D || befehl[1] != 0x76) return "Rasterbefehl verformt";
    return "";
}

TEST(LogoFuzz, jedeEingabeEndetInEinemRasterOderEinerDeutschenMeldung) {
    const unsigned grundsaat = saat();
    Mutierer mutierer(grundsaat);
    for (const auto& vorlage : vorlagen()) {
        ASSERT_EQ(pruefen(vorlage.datei), "") << vorlage.name << ": the unchanged file";
        for (int runde = 0; runde < kRundenJeVorlage; ++runde) {
            const std::string datei = mutierer.mutieren(vorlage);
            const std::string fehler = pruefen(datei);
            ASSERT_EQ(fehler, "") << vorlage.name << ", round " << runde << ", KELLVIO_SEED=" << grundsaat;
        }
    }
}

}  // namespace
}  // namespace kellvio
