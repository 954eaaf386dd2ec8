// minisign signatures made by the real tool, checked with libsodium: both algorithms, tampered
// files, a foreign key and a swapped trusted comment.
#include <gtest/gtest.h>

#include <vector>

#include "base64_kodieren.hpp"
#include "minisign.hpp"
#include "minisign_werkzeug.hpp"
#include "temp_ordner.hpp"

namespace kellvio {
namespace {

using test::MinisignPaar;

// Members are initialised in declaration order, so ordner must come before paar and datei, which
// both use its path. The file holds 300000 'k' and "ende\n", 300005 bytes, and its name contains a
// space.
struct Signiert {
    Testordner ordner;
    MinisignPaar paar{ordner.pfad(), "hersteller"};
    std::filesystem::path datei = ordner.pfad() / "kellvio neu";

    Signiert() { std::ofstream(datei, std::ios::binary) << std::string(300000, 'k') << "ende\n"; }

    // Reads the public key again on each call; a failed read is recorded as a test failure.
    [[nodiscard]] MinisignSchluessel schluessel() const {
        auto s = minisignSchluesselLesen(paar.oeffentlich());
        EXPECT_TRUE(s.ok());
        return s.wert();
    }

    // An unreadable signature returns its read error unchanged, and anything readable is checked
    // against the fixture's own key and file.
    Status pruefen(const std::string& signaturText) const {
        auto signatur = minisignSignaturLesen(signaturText);
        if (!signatur) return Fehler{signatur.fehler()};
        return minisignPruefen(schluessel(), signatur.wert(), datei);
    }

    // Flips the lowest bit of one byte in place, so the file length stays the same.
    void byteKippen(std::size_t stelle) const {
        std::fstream f(datei, std::ios::binary | std::ios::in | std::ios::out);
        f.seekg(static_cast<std::streamoff>(stelle));
        char c = 0;
        f.get(c);
        f.seekp(static_cast<std::streamoff>(stelle));
        f.put(static_cast<char>(c ^ 0x01));
    }
};

std::string base64(const std::string& text) { return test::base64Kodieren({text.begin(), text.end()}); }

TEST(Minisign, guteSignaturenBeiderVerfahrenGeltenAuchInBase64) {
    Signiert s;
    // vorgehasht must be true exactly for the non-legacy (prehashed) signature, in plain text and
    // in base64 alike.
    for (bool legacy : {false, true}) {
        auto signatur = s.paar.signieren(s.datei, legacy);
        EXPECT_TRUE(s.pruefen(signatur).ok()) << (legacy ? "legacy" : "prehashed");
        EXPECT_TRUE(s.pruefen(base64(signatur)).ok()) << "as a manifest carries it";
        EXPECT_EQ(minisignSignaturLesen(signatur).wert().vorgehasht, !legacy);
    }
}

TEST(Minisign, derSchluesselAlsBase64DerDateiHat152Zeichen) {
    Signiert s;
    std::string build = base64(s.paar.oeffentlich());
    // 152 base64 characters encode 114 bytes of key file.
    EXPECT_EQ(build.size(), 152U);
    auto schluessel = minisignSchluesselLesen(build);
    ASSERT_TRUE(schluessel.ok());
    EXPECT_EQ(schluessel.wert().schluessel, s.schluessel().schluessel);
    EXPECT_FALSE(minisignSchluesselLesen("kein Schlüssel").ok());
}

TEST(Minisign, einGekipptesByteIrgendwoIstUngueltig) {
    for (bool legacy : {false, true}) {
        // First byte, middle, and the fourth byte of the closing "ende\n".
        for (std::size_t stelle : {std::size_t{0}, std::size_t{150000}, std::size_t{300003}}) {
            // A fresh fixture per position, so each signature meets exactly one flipped byte.
            Signiert s;
            auto signatur = s.paar.signieren(s.datei, legacy);
            s.byteKippen(stelle);
            auto geprueft = s.pruefen(signatur);
            ASSERT_FALSE(geprueft.ok()) << stelle;
            EXPECT_EQ(geprueft.fehler(), "Die Signatur des Updates ist ungültig");
        }
    }
}

TEST(Minisign, eineAbgeschnitteneDateiIstUngueltig) {
    Signiert s;
    auto signatur = s.paar.signieren(s.datei);
    // Cut to 4096 of 300005 bytes after signing.
    std::filesystem::resize_file(s.datei, 4096);
    EXPECT_FALSE(s.pruefen(signatur).ok());
}

TEST(Minisign, einFremderSchluesselWirdAnDerKennungErkannt) {
    Signiert s;
    MinisignPaar fremd(s.ordner.pfad(), "fremd");
    auto geprueft = s.pruefen(fremd.signieren(s.datei));
    ASSERT_FALSE(geprueft.ok());
    // A foreign key is caught by its key id, with its own message.
    EXPECT_EQ(geprueft.fehler(), "Das Update ist mit einem fremden Schlüssel signiert");
}

TEST(Minisign, eineFremdeSignaturUnterEigenerKennungIstUngueltig) {
    Signiert s;
    MinisignPaar fremd(s.ordner.pfad(), "fremd");
    auto eigene = minisignSignaturLesen(s.paar.signieren(s.datei)).wert();
    auto falsche = minisignSignaturLesen(fremd.signieren(s.datei)).wert();
    // Copying our id gets past the id check, so the signature itself must fail.
    falsche.kennung = eigene.kennung;
    EXPECT_FALSE(minisignPruefen(s.schluessel(), falsche, s.datei).ok());
}

TEST(Minisign, einVertauschterVertrauenswuerdigerKommentarIstUngueltig) {
    Signiert s;
    auto signatur = minisignSignaturLesen(s.paar.signieren(s.datei, false, "version 1.0.0")).wert();
    // The trusted comment is changed after signing, and it has its own message.
    signatur.vertrauenswuerdig = "version 9.9.9";
    auto geprueft = minisignPruefen(s.schluessel(), signatur, s.datei);
    ASSERT_FALSE(geprueft.ok());
    EXPECT_EQ(geprueft.fehler(), "Der signierte Kommentar des Updates ist ungültig");
}

TEST(Minisign, verstuemmelteSignaturtexteSindUnlesbar) {
    Signiert s;
    auto gut = s.paar.signieren(s.datei);
    // An empty text, a header with a too-short base64 line, the first 60 characters and base64 of
    // plain text must all be unreadable.
    for (const std::string& text : {std::string(""), std::string("untrusted comment: x\nRWQ=\n"),
                                    gut.substr(0, 60), base64("nur Text")}) {
        auto gelesen = minisignSignaturLesen(text);
        ASSERT_FALSE(gelesen.ok()) << text;
        EXPECT_EQ(gelesen.fehler(), "Die Signatur des Updates ist unlesbar");
    }
}

}  // namespace
}  // namespace kellvio
