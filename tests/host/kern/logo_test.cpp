/*
 * Checks the logo path end to end: download from a local test server, decoding by content, scaling
 * to the paper width, brightness with dithering, and the raster command bytes. logoLaden fetches
 * through HttpTestserver into a Logospeicher and returns base64 text, which befehlBytes turns back
 * into the command. The first eight command bytes are the GS v 0 head, with the width in bytes at
 * index 4 and the height in rows at index 6. Other tests call bildDekodieren, logoMass, lanczos3,
 * helligkeit and rasterBefehl directly. Failures must yield a German message and stay out of the
 * cache, while successes are kept per URL and paper width.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <vector>

#include "arbeiterpool.hpp"
#include "base64.hpp"
#include "befehle.hpp"
#include "bildproben.hpp"
#include "http_testserver.hpp"
#include "logo.hpp"
#include "logo_befehle.hpp"
#include "logo_bild.hpp"
#include "logo_raster.hpp"
#include "warteschleife.hpp"

namespace kellvio {
namespace {

using namespace std::chrono_literals;
using test::HttpAntwort;
using test::HttpTestserver;
// Status defaults to 200, so most fixtures only give the body.
HttpAntwort mit(std::string koerper, int status = 200) {
    return HttpAntwort::mit(std::move(koerper), status);
}
using Bytes = std::vector<std::uint8_t>;

// Compared literally, so these must match the decoder's and loader's wording byte for byte, umlaut
// included.
const std::string kNichtUnterstuetzt = "Logo-Format wird nicht unterstützt.";
const std::string kNichtGeladen = "Logo konnte nicht geladen werden.";

// --- fixtures ------------------------------------------------------------------------------------

using test::alsJpeg;
using test::alsPng;
using test::alsWebp;
using test::animiertesWebp;
using test::einfarbig;
using test::pngKopf;
using test::transparentesGif;

// Reads a file from the KELLVIO_TESTDATEN folder in binary mode; a missing file gives an empty
// string, so the comparison that follows fails instead of crashing.
std::string datei(const std::string& name) {
    std::ifstream ein(std::filesystem::path(KELLVIO_TESTDATEN) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(ein), {}};
}

// A failed load is recorded as a test failure with its message, and an empty vector comes back, as
// it does for text that is not valid base64, so the size checks that follow fail cleanly.
Bytes befehlBytes(const Ergebnis<std::string>& text) {
    EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.fehler());
    return text.ok() ? base64Dekodieren(text.wert()).value_or(Bytes{}) : Bytes{};
}

// Takes at most eight bytes, so a command shorter than the head gives a shorter vector and an
// unequal comparison rather than a read past its end.
Bytes kopf(const Bytes& befehl) {
    return {befehl.begin(), befehl.begin() + std::min<std::size_t>(8, befehl.size())};
}

// --- size on paper -------------------------------------------------------------------------------

struct Massfall {
    const char* fall;
    // Source picture size and the paper width in dots passed to logoLaden; 0 stands for no known
    // paper width.
    std::uint32_t breite, hoehe, breitePunkte;
    Bytes kopf;  // GS v 0 m xL xH yL yH
};

class Logogroesse : public ::testing::TestWithParam<Massfall> {};

TEST_P(Logogroesse, einGeladenesBildBekommtSeinMassUndDenPassendenKopf) {
    const auto& fall = GetParam();
    HttpTestserver server;
    server.setzen("/logo.png", mit(alsPng(einfarbig(fall.breite, fall.hoehe, {0, 0, 0, 255}))));
    Logospeicher speicher;

    const Bytes befehl = befehlBytes(logoLaden(server.url("/logo.png"), fall.breitePunkte, speicher));

    EXPECT_EQ(kopf(befehl), fall.kopf);
    // Only the low bytes xL and yL are used, since every case keeps xH and yH at zero; for 288×144
    // this gives 0x24 · 0x90 = 36 · 144 = 5184 data bytes.
    const std::size_t datenBytes = std::size_t{fall.kopf[4]} * fall.kopf[6];
    EXPECT_EQ(befehl.size(), 8 + datenBytes);
    // A black picture stays black at any scale: every dot set.
    EXPECT_TRUE(std::all_of(befehl.begin() + 8, befehl.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// 1000×500 on 576 dots gives 288×144, and on 384 dots 192×96; 100×100 becomes 96×96, never
// enlarged; 300×1200 becomes 48×192; with paper width 0 a 100×100 picture becomes 8×8.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Logogroesse,
    ::testing::Values(
        Massfall{"breit_288x144", 1000, 500, 576, {0x1D, 0x76, 0x30, 0x00, 0x24, 0x00, 0x90, 0x00}},
        Massfall{
            "klein_nieVergroessert_96x96", 100, 100, 576, {0x1D, 0x76, 0x30, 0x00, 0x0C, 0x00, 0x60, 0x00}},
        Massfall{"hoch_48x192", 300, 1200, 576, {0x1D, 0x76, 0x30, 0x00, 0x06, 0x00, 0xC0, 0x00}},
        Massfall{"ohnePapierbreite_8breit", 100, 100, 0, {0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x08, 0x00}},
        Massfall{"58mm_192x96", 1000, 500, 384, {0x1D, 0x76, 0x30, 0x00, 0x18, 0x00, 0x60, 0x00}}),
    [](const auto& info) { return std::string(info.param.fall); });

TEST(Logomass, nullPixelZaehlenAlsEinsUndHoeheBleibtZwischenEinsUndZweihundert) {
    // Zero sides are treated as one pixel, and the result is still 8×8. A 1-pixel-high strip keeps
    // height 1. A tall 8×4000 is held to 200 rows.
    EXPECT_EQ(logoMass(0, 0, 576), (Logomass{8, 8}));
    EXPECT_EQ(logoMass(5000, 1, 576), (Logomass{288, 1}));
    EXPECT_EQ(logoMass(8, 4000, 576), (Logomass{8, 200}));
    // 577 dots gives the same 288×144 as 576.
    EXPECT_EQ(logoMass(1000, 500, 577), (Logomass{288, 144}));
}

// --- brightness and dithering --------------------------------------------------------------------

struct Punktfall {
    const char* fall;
    std::array<std::uint8_t, 4> pixel;
    bool schwarz;
};

class Helligkeit : public ::testing::TestWithParam<Punktfall> {};

// Only the first dot changes; every other pixel stays opaque white, so the verdict comes from that
// pixel's own brightness.
TEST_P(Helligkeit, dasErstePixelDruecktNachSeinerHelligkeitUeberWeiss) {
    const auto& fall = GetParam();
    Bild bild = einfarbig(8, 1, {255, 255, 255, 255});
    std::copy(fall.pixel.begin(), fall.pixel.end(), bild.rgba.begin());
    const Bytes befehl = rasterBefehl(bild);
    // Eight dots fit one byte: 8 head bytes plus 1 data byte, with the first dot in the top bit
    // 0x80.
    ASSERT_EQ(befehl.size(), 9U);
    EXPECT_EQ((befehl[8] & 0x80) != 0, fall.schwarz);
}

// Black at alpha 128 still prints and at alpha 127 does not, so transparency fades toward white.
// Mid grey prints white.
INSTANTIATE_TEST_SUITE_P(Faelle, Helligkeit,
                         ::testing::Values(Punktfall{"schwarzAlpha128", {0, 0, 0, 128}, true},
                                           Punktfall{"schwarzAlpha127", {0, 0, 0, 127}, false},
                                           Punktfall{"ganzDurchsichtig", {0, 0, 0, 0}, false},
                                           Punktfall{"deckendSchwarz", {0, 0, 0, 255}, true},
                                           Punktfall{"mittelgrauWirdHell", {128, 128, 128, 255}, false}),
                         [](const auto& info) { return std::string(info.param.fall); });

TEST(Helligkeit, folgtDerFormelMitAufhellung) {
    // Black with alpha 128 has brightness 127 and alpha 127 has 128, which lie on either side of
    // the print threshold seen above.
    EXPECT_DOUBLE_EQ(helligkeit(0, 0, 0, 128), 127.0);
    EXPECT_DOUBLE_EQ(helligkeit(0, 0, 0, 127), 128.0);
    // The 0.55 curve lifts 128 to about 174.5, which is why the mid-grey pixel prints white.
    EXPECT_NEAR(helligkeit(128, 128, 128, 255), std::pow(128.0 / 255.0, 0.55) * 255.0, 1e-9);
}

TEST(Rasterung, mittelgrauWirdZumGleichmaessigenMuster) {
    // v = 64 everywhere: a quarter of the dots white after diffusion, spread, not clumped in one place.
    const double grau = std::pow(64.0 / 255.0, 1.0 / 0.55) * 255.0;
    const auto stufe = static_cast<std::uint8_t>(std::lround(grau));
    const Bytes befehl = rasterBefehl(einfarbig(64, 64, {stufe, stufe, stufe, 255}));
    int schwarz = 0;
    // Each set bit is a black dot; 64 × 64 = 4096 dots, 8 bytes per row after the 8-byte head.
    for (std::size_t i = 8; i < befehl.size(); ++i) schwarz += std::popcount(befehl[i]);
    EXPECT_NEAR(schwarz / (64.0 * 64.0), 0.75, 0.02);
}

// --- the golden raster ---------------------------------------------------------------------------

TEST(Logoraster, kleinesBildErgibtBytegenauDenHinterlegtenRaster) {
    // logo_64x48.png: gradient, black ring, half-transparent red bar, transparent corner; at 96 dots
    // it shrinks to 48 × 36 and runs through every step: decode, Lanczos, brightness, dithering.
    // The bytes were checked against a separate double-precision implementation written from the
    // formulas; the two differ only where a resampled channel lands exactly on .5.
    const std::string png = datei("logo_64x48.png");
    auto bild = bildDekodieren({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
    ASSERT_TRUE(bild.ok());
    // 64×48 at 96 dots gives 48×36, so the golden file holds 8 + 6 · 36 = 224 bytes.
    const Bytes befehl = rasterBefehl(lanczos3(bild.wert(), logoMass(64, 48, 96)));
    const std::string gold = datei("logo_64x48_96.bin");
    EXPECT_EQ(befehl, Bytes(gold.begin(), gold.end()));
}

// --- formats and bad input -----------------------------------------------------------------------

struct Formatfall {
    const char* fall;
    std::string datei;
    std::uint32_t breite, hoehe;
};

class Bildformat : public ::testing::TestWithParam<Formatfall> {};

TEST_P(Bildformat, wirdAmInhaltErkanntUndGelesen) {
    const auto& fall = GetParam();
    // Only the bytes are passed, with no name or MIME type, so the format must be recognised from
    // the content.
    auto bild = bildDekodieren({reinterpret_cast<const std::uint8_t*>(fall.datei.data()), fall.datei.size()});
    ASSERT_TRUE(bild.ok()) << bild.fehler();
    EXPECT_EQ(bild.wert().breite, fall.breite);
    EXPECT_EQ(bild.wert().hoehe, fall.hoehe);
    // Four bytes per pixel (RGBA), whatever the source format.
    EXPECT_EQ(bild.wert().rgba.size(), std::size_t{fall.breite} * fall.hoehe * 4);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Bildformat,
    ::testing::Values(Formatfall{"png", alsPng(einfarbig(16, 8, {9, 9, 9, 255})), 16, 8},
                      Formatfall{"jpeg", alsJpeg(einfarbig(16, 8, {9, 9, 9, 255})), 16, 8},
                      Formatfall{"gif", transparentesGif(), 1, 1},
                      Formatfall{"webp", alsWebp(einfarbig(16, 8, {9, 9, 9, 128})), 16, 8}),
    [](const auto& info) { return std::string(info.param.fall); });

// A Huffman table that declares 257 codes: the decoder's table holds 256 and a terminator, so
// reading it unchecked writes past its end (the sanitizer build stops there). It must end in
// the German refusal, before the decoder sees it.
TEST(JpegHuffman, mehrAls256CodesWerdenAbgelehnt) {
    constexpr std::size_t codes = 257;
    // 2 + 17 + 257 = 276 = 0x0114, written big-endian into bytes 4 and 5.
    constexpr std::size_t laenge = 2 + 17 + codes;  // the segment's length field counts itself
    // SOI, DHT with its length, a DC table number 0, the 16 counts (2 + 255), the codes, EOI.
    std::vector<std::uint8_t> jpeg(2 + 2 + laenge + 2, 0);
    jpeg[0] = 0xFF;
    jpeg[1] = 0xD8;
    jpeg[2] = 0xFF;
    jpeg[3] = 0xC4;
    jpeg[4] = static_cast<std::uint8_t>(laenge >> 8);
    jpeg[5] = static_cast<std::uint8_t>(laenge & 0xFF);
    // Byte 6 is the class and number, zero here; bytes 7 to 22 count codes of length 1 to 16, so
    // lengths 15 and 16 get 2 + 255 = 257.
    jpeg[6 + 15] = 2;
    jpeg[6 + 16] = 255;
    jpeg[jpeg.size() - 2] = 0xFF;
    jpeg[jpeg.size() - 1] = 0xD9;
    auto bild = bildDekodieren(jpeg);
    ASSERT_FALSE(bild.ok());
    EXPECT_EQ(bild.fehler(), "Logo-Format wird nicht unterstützt.");
}

// Row-major with four bytes per pixel; the coordinates must lie inside the picture, since none are
// checked.
std::array<std::uint8_t, 4> pixel(const Bild& bild, std::uint32_t x, std::uint32_t y) {
    const auto* p = bild.rgba.data() + (std::size_t{y} * bild.breite + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The first frame, on its canvas: smaller than the canvas and placed off its corner, so a
// decoder that took the frame alone, or a later frame, shows in the pixels.
TEST(AnimiertesWebp, druecktSeinErstesBildAufDerLeinwand) {
    const std::array<std::uint8_t, 4> rot{200, 0, 0, 255};
    // Red 8×4 at (4,2) covers x 4–11 and y 2–5; the second frame is blue and fills the canvas, so
    // any blue would mean the wrong frame was taken.
    const std::string datei =
        animiertesWebp(16, 8, {{einfarbig(8, 4, rot), 4, 2}, {einfarbig(16, 8, {0, 0, 200, 255}), 0, 0}});

    auto bild = bildDekodieren({reinterpret_cast<const std::uint8_t*>(datei.data()), datei.size()});

    ASSERT_TRUE(bild.ok()) << bild.fehler();
    ASSERT_EQ(bild.wert().breite, 16U);
    ASSERT_EQ(bild.wert().hoehe, 8U);
    EXPECT_EQ(pixel(bild.wert(), 4, 2), rot);
    // (11,5) is the frame's last pixel and (12,6), below, the first one outside it diagonally.
    EXPECT_EQ(pixel(bild.wert(), 11, 5), rot);
    EXPECT_EQ(pixel(bild.wert(), 0, 0)[3], 0) << "outside the first frame the canvas stays transparent";
    EXPECT_EQ(pixel(bild.wert(), 12, 6)[3], 0);
}

TEST(AnimiertesWebp, mitRiesigerLeinwandWirdAbgelehntBevorEtwasAngelegtWird) {
    // 60000 per side is over the 8192 limit, while the frame is only 2×2, so the refusal must come
    // from the canvas header.
    const std::string datei = animiertesWebp(60000, 60000, {{einfarbig(2, 2, {1, 2, 3, 255}), 0, 0}});
    auto bild = bildDekodieren({reinterpret_cast<const std::uint8_t*>(datei.data()), datei.size()});
    ASSERT_FALSE(bild.ok());
    EXPECT_EQ(bild.fehler(), "Logo-Bild ist zu groß (höchstens 8192 Pixel je Seite und 16 Megapixel).");
}

struct Schlechtfall {
    const char* fall;
    // What the test server sends, from a plain body to a stalled or endless transfer.
    HttpAntwort antwort;
    std::string text;  // the whole message, or its beginning when it ends in "…"
    // Short only where the time limit itself is tested (the answer never comes or stalls); every
    // other case must end on its own fault, which a loaded machine (or Wine) does not always reach
    // in half a second.
    std::chrono::milliseconds frist{30000};
};

class SchlechteAntwort : public ::testing::TestWithParam<Schlechtfall> {};

TEST_P(SchlechteAntwort, gibtEinenKlarenTextUndLegtNichtsAb) {
    const auto& fall = GetParam();
    HttpTestserver server;
    server.setzen("/logo", fall.antwort);
    Logospeicher speicher;
    // Time limit per case and a 10 MiB cap, the limit the size messages name.
    const Abrufgrenzen grenzen{fall.frist, 10 * 1024 * 1024};

    auto erstes = logoLaden(server.url("/logo"), 576, speicher, grenzen);
    // The second call of the same failing URL must reach the server again.
    auto zweites = logoLaden(server.url("/logo"), 576, speicher, grenzen);

    ASSERT_FALSE(erstes.ok());
    if (fall.text.ends_with("…")) {
        // "…" is three bytes in UTF-8, so size() - 3 leaves the prefix before it.
        EXPECT_TRUE(erstes.fehler().starts_with(fall.text.substr(0, fall.text.size() - 3)))
            << erstes.fehler();
    } else {
        EXPECT_EQ(erstes.fehler(), fall.text);
    }
    EXPECT_FALSE(zweites.ok());
    EXPECT_EQ(server.anfragen("/logo"), 2) << "a failure must not be cached";
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, SchlechteAntwort,
    ::testing::Values(
        Schlechtfall{"http404", mit("", 404), "Logo konnte nicht geladen werden (HTTP 404)."},
        Schlechtfall{"http500MitBild", mit(alsPng(einfarbig(8, 8, {0, 0, 0, 255})), 500),
                     "Logo konnte nicht geladen werden (HTTP 500)."},
        Schlechtfall{"svg", mit(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)"),
                     kNichtUnterstuetzt},
        Schlechtfall{"html", mit("<!doctype html><html><body>Logo</body></html>"), kNichtUnterstuetzt},
        Schlechtfall{"leer", mit(""), kNichtUnterstuetzt},
        Schlechtfall{"abgeschnittenesPng", mit(alsPng(einfarbig(64, 64, {1, 2, 3, 255})).substr(0, 60)),
                     kNichtUnterstuetzt},
        Schlechtfall{"nullMalNull", mit(pngKopf(0, 0)), kNichtUnterstuetzt},
        Schlechtfall{"sechzigtausendMalEins", mit(pngKopf(60000, 1)),
                     "Logo-Bild ist zu groß (höchstens 8192 Pixel je Seite und 16 Megapixel)."},
        Schlechtfall{"bildbombe", mit(pngKopf(8000, 8000)),
                     "Logo-Bild ist zu groß (höchstens 8192 Pixel je Seite und 16 Megapixel)."},
        Schlechtfall{"riesigAngekuendigt", HttpAntwort::angekuendigt(std::uint64_t{500} * 1024 * 1024),
                     "Logo-Datei ist zu groß (mehr als 10 MB)."},
        Schlechtfall{"endlosOhneLaenge", HttpAntwort::endlos(std::uint64_t{300} * 1024 * 1024),
                     "Logo-Datei ist zu groß (mehr als 10 MB)."},
        Schlechtfall{"keineAntwort", HttpAntwort::ohneAntwort(), kNichtGeladen, 500ms},
        Schlechtfall{"koerperBleibtStehen", HttpAntwort::haengtImKoerper(std::string(1000, 'x')),
                     "Logo-Download abgebrochen: …", 500ms}),
    [](const auto& info) { return std::string(info.param.fall); });

TEST(Logoadresse, ungueltigeOderFremdeSchemataLadenNichts) {
    Logospeicher speicher;
    // An empty string, plain text, file and ftp schemes, and port 1 on the local host all end in
    // the same generic message.
    for (const char* url :
         {"", "kein Link", "file:///etc/passwd", "ftp://127.0.0.1/logo.png", "http://127.0.0.1:1/logo.png"}) {
        auto ergebnis = logoLaden(url, 576, speicher);
        ASSERT_FALSE(ergebnis.ok()) << url;
        EXPECT_EQ(ergebnis.fehler(), kNichtGeladen) << url;
    }
}

// --- cache and concurrency -----------------------------------------------------------------------

TEST(Logospeicher, zweiterAufrufKommtOhneNetzUndBleibtBeimAltenBild) {
    HttpTestserver server;
    server.setzen("/logo.png", mit(alsPng(einfarbig(40, 40, {0, 0, 0, 255}))));
    Logospeicher speicher;

    auto erstes = logoLaden(server.url("/logo.png"), 576, speicher);
    // The server now serves white, but the second call must return the stored black command.
    server.setzen("/logo.png", mit(alsPng(einfarbig(40, 40, {255, 255, 255, 255}))));
    auto zweites = logoLaden(server.url("/logo.png"), 576, speicher);
    auto andereBreite = logoLaden(server.url("/logo.png"), 384, speicher);

    ASSERT_TRUE(erstes.ok() && zweites.ok() && andereBreite.ok());
    EXPECT_EQ(zweites.wert(), erstes.wert());
    EXPECT_NE(andereBreite.wert(), erstes.wert()) << "the width is part of the key";
    // One request for 576 and one for the new width 384; the second 576 call uses the cache.
    EXPECT_EQ(server.anfragen("/logo.png"), 2);
}

TEST(Logospeicher, zweiGleichzeitigeAufrufeLadenBeideUndLegenGleichesAb) {
    HttpTestserver server;
    server.setzen("/logo.png", mit(alsPng(einfarbig(200, 100, {30, 30, 30, 255}))));
    // Holding both answers means both calls miss the cache and fetch, which is why two requests
    // are expected.
    server.zurueckhaltenBis(2);  // neither answer leaves before both requests are in
    Logospeicher speicher;

    auto a =
        std::async(std::launch::async, [&] { return logoLaden(server.url("/logo.png"), 576, speicher); });
    auto b =
        std::async(std::launch::async, [&] { return logoLaden(server.url("/logo.png"), 576, speicher); });
    auto ergebnisA = a.get();
    auto ergebnisB = b.get();

    ASSERT_TRUE(ergebnisA.ok() && ergebnisB.ok());
    EXPECT_EQ(ergebnisA.wert(), ergebnisB.wert());
    EXPECT_EQ(server.anfragen("/logo.png"), 2);
    // Whichever finished last, the stored entry equals the command both callers got.
    EXPECT_EQ(speicher.finden(server.url("/logo.png"), 576), ergebnisA.wert());
}

// --- the host command ----------------------------------------------------------------------------

TEST(LogoBefehl, laeuftAufDemArbeiterUndLiefertBase64) {
    HttpTestserver server;
    server.setzen("/befehl.png", mit(alsPng(einfarbig(16, 16, {0, 0, 0, 255}))));
    Warteschleife schleife;
    Arbeiterpool arbeiter(1);
    Befehlsregister befehle(schleife, arbeiter);
    logoBefehleEintragen(befehle);

    const Befehl* befehl = befehle.finden("logo_laden");
    ASSERT_NE(befehl, nullptr);
    // The command is registered to run on the worker pool, not the loop thread.
    EXPECT_EQ(befehl->faden, Faden::Arbeiter);

    std::optional<Antwort> antwort;
    befehle.aufrufen("logo_laden", Json{{"url", server.url("/befehl.png")}, {"breitePunkte", 576U}},
                     [&](const Antwort& a) { antwort = a; });
    // If the callback has not run yet, one queued item of the loop is processed, through which the
    // worker's answer is expected to arrive.
    if (!antwort) schleife.eineAbarbeiten();
    ASSERT_TRUE(antwort && antwort->ok()) << (antwort ? antwort->fehler() : "keine Antwort");
    // 16×16 black stays 16 wide: 2 bytes per row × 16 rows + 8 head bytes = 40.
    EXPECT_EQ(base64Dekodieren(antwort->wert().get<std::string>())->size(), 8U + 2 * 16);
}

}  // namespace
}  // namespace kellvio
