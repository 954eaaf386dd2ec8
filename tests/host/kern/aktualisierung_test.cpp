// Version order, the manifest, and the install: what may be offered, and that nothing but a
// verified file ever takes the program's place.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "aktualisierung.hpp"
#include "base64_kodieren.hpp"
#include "minisign_werkzeug.hpp"
#include "temp_ordner.hpp"
#include "versionsordnung.hpp"

namespace kellvio {
namespace {

using test::dateiText;
using test::MinisignPaar;

// Parses both strings and returns the sign of versionVergleichen. If either fails to parse, this
// records a test failure and returns 0, so the caller's LT or GT check fails too.
int vergleich(const char* a, const char* b) {
    auto va = versionLesen(a);
    auto vb = versionLesen(b);
    EXPECT_TRUE(va && vb) << a << " " << b;
    return va && vb ? versionVergleichen(*va, *vb) : 0;
}

TEST(Versionsordnung, folgtDenRegelnSemantischerVersionen) {
    struct Fall {
        const char* niedriger;
        const char* hoeher;
    };
    // Each pair is checked both ways, so the ordering must be antisymmetric. Pre-releases sort
    // below their release. Numeric identifiers compare as numbers (beta.2 < beta.11) and sort
    // before alphanumeric ones (alpha.1 < alpha.beta). A shorter identifier list is lower (alpha <
    // alpha.1).
    for (auto [niedriger, hoeher] :
         {Fall{"1.9.0", "1.10.0"}, Fall{"0.1.0", "0.1.1"}, Fall{"1.2.3", "2.0.0"},
          Fall{"2.0.0-rc.1", "2.0.0"}, Fall{"1.0.0-alpha", "1.0.0-alpha.1"},
          Fall{"1.0.0-alpha.1", "1.0.0-alpha.beta"}, Fall{"1.0.0-beta.2", "1.0.0-beta.11"},
          Fall{"1.0.0-rc.1", "1.0.0"}, Fall{"9.99.99", "10.0.0"}}) {
        EXPECT_LT(vergleich(niedriger, hoeher), 0) << niedriger << " < " << hoeher;
        EXPECT_GT(vergleich(hoeher, niedriger), 0) << hoeher << " > " << niedriger;
    }
    // A leading "v" and the build metadata after "+" play no part in the comparison.
    EXPECT_EQ(vergleich("v1.2.3", "1.2.3+build.7"), 0);
    // Rejected inputs include missing or extra parts, leading zeros in a core number or a numeric
    // pre-release, an empty pre-release after "-", letters in the core and leading whitespace.
    for (const char* kaputt :
         {"", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "a.b.c", " 1.2.3"}) {
        EXPECT_FALSE(versionLesen(kaputt)) << kaputt;
    }
}

// Builds a manifest with a single platform entry; anbieten overwrites its signature field when a
// test needs a real one.
std::string manifest(const std::string& version, const std::string& plattform = "linux-x86_64") {
    return Json{{"version", version},
                {"notes", "Neue Töne"},
                {"pub_date", "2026-12-01T10:00:00Z"},
                {"platforms", {{plattform, {{"url", "https://127.0.0.1/kellvio"}, {"signature", "c2ln"}}}}}}
        .dump();
}

TEST(Manifest, bietetNurEineEchtHoehereVersionFuerDieseEigenePlattformAn) {
    auto angebot = manifestLesen(manifest("1.10.0"), "linux-x86_64", "1.9.0");
    ASSERT_TRUE(angebot.ok()) << angebot.fehler();
    ASSERT_TRUE(angebot.wert());
    // angebotJson renames fields: notes becomes body, pub_date becomes date, and the platform's
    // own entry appears as rawJson next to the current version.
    Json json = angebotJson(*angebot.wert());
    EXPECT_EQ(json["version"], "1.10.0");
    EXPECT_EQ(json["currentVersion"], "1.9.0");
    EXPECT_EQ(json["date"], "2026-12-01T10:00:00Z");
    EXPECT_EQ(json["body"], "Neue Töne");
    EXPECT_EQ(json["rawJson"]["url"], "https://127.0.0.1/kellvio");

    // An equal version, a lower one, or a pre-release of the current version yields no offer, and
    // this is still a successful read, not an error.
    for (const char* version : {"1.9.0", "1.8.7", "1.9.0-rc.1"}) {
        auto keines = manifestLesen(manifest(version), "linux-x86_64", "1.9.0");
        ASSERT_TRUE(keines.ok()) << version;
        EXPECT_FALSE(keines.wert()) << version;
    }
}

TEST(Manifest, fehlerhafteManifesteSindFehler) {
    // Unlike "nothing newer", a manifest without an entry for this platform is an error, and its
    // message names the platform.
    auto fremd = manifestLesen(manifest("2.0.0", "windows-x86_64"), "linux-x86_64", "1.0.0");
    ASSERT_FALSE(fremd.ok());
    EXPECT_EQ(fremd.fehler(), "Das Update-Manifest hat keinen Eintrag für linux-x86_64");
    std::string http = manifest("2.0.0");
    http.replace(http.find("https://"), 8, "http://");
    // Unparsable JSON, a top level that is not an object, an unreadable version and a plain http
    // download address each make the read fail.
    for (const std::string& text : {std::string("{"), std::string("[]"), manifest("zwei"), http}) {
        EXPECT_FALSE(manifestLesen(text, "linux-x86_64", "1.0.0").ok()) << text;
    }
}

// The whole 127/8 range, [::1] and localhost are accepted, but only over https. Host names that
// merely begin with a loopback address, user-info tricks and other ranges are refused.
TEST(Manifest, nurLoopbackAdressenDuerfenDenBuildErsetzen) {
    for (const char* ja : {"https://127.0.0.1:8443/linux-app/latest.json", "https://127.5.6.7/x",
                           "https://[::1]:9/x", "https://localhost:1/x"}) {
        EXPECT_TRUE(loopbackAdresse(ja)) << ja;
    }
    for (const char* nein :
         {"http://127.0.0.1/x", "https://127.0.0.1.example.com/x", "https://10.0.0.1/x",
          "https://user@127.0.0.1@example.com/x", "https://[::1].example.com/x", "https://128.0.0.1/"}) {
        EXPECT_FALSE(loopbackAdresse(nein)) << nein;
    }
}

// Serves artefacts from memory, by address.
class SpeicherAbrufer final : public Abrufer {
public:
    std::map<std::string, std::string> dateien;

    // Looks up the address in dateien; an address that is missing there gives the same 404 text
    // that a later test expects.
    Ergebnis<std::string> text(const std::string& adresse) override {
        auto stelle = dateien.find(adresse);
        if (stelle == dateien.end()) return Fehler{"Der Update-Server antwortet mit HTTP 404"};
        return stelle->second;
    }
    // Records the limits of the last download so a test can check what the Aktualisierer asked
    // for.
    Downloadgrenzen grenzen;  // of the last download

    // Writes the whole artefact in one call; a short write is reported as an error.
    Status inDatei(const std::string& adresse, int deskriptor, const Downloadgrenzen& g) override {
        grenzen = g;
        auto inhalt = text(adresse);
        if (!inhalt) return Fehler{inhalt.fehler()};
        const std::string& bytes = inhalt.wert();
#ifdef _WIN32
        const auto geschrieben = ::_write(deskriptor, bytes.data(), static_cast<unsigned>(bytes.size()));
#else
        const auto geschrieben = ::write(deskriptor, bytes.data(), bytes.size());
#endif
        // The cast matches the count's type: int from _write, a signed size from write.
        if (geschrieben != static_cast<std::remove_const_t<decltype(geschrieben)>>(bytes.size())) {
            return Fehler{"write"};
        }
        return erfolg();
    }
};

// Base64 of the public key text's raw bytes, as the Aktualisierer is configured with it.
std::string base64Text(const std::string& text) {
    return test::base64Kodieren(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The trusted comment of a release of the offered 1.1.0 for this platform.
const std::string freigabe = "kellvio 1.1.0 linux-x86_64";

// Builds a temporary folder with a signing key pair, an executable old program in bin, and a new
// file of 5014 bytes outside bin. Members are initialised in declaration order, so the folder
// exists before the paths and the key pair use it, and abrufer and programm exist before
// aktualisierer takes them.
struct Installation {
    Testordner ordner;
    MinisignPaar paar{ordner.pfad(), "hersteller"};
    std::filesystem::path programm = ordner.pfad() / "bin" / "kellvio";
    std::filesystem::path neu = ordner.pfad() / "neu";
    SpeicherAbrufer abrufer;
    Aktualisierer aktualisierer;

    Installation()
        : aktualisierer({"https://127.0.0.1/latest.json", base64Text(paar.oeffentlich()), "linux-x86_64",
                         "1.0.0", std::nullopt},
                        abrufer, programm) {
        std::filesystem::create_directories(programm.parent_path());
        std::ofstream(programm, std::ios::binary) << "altes Programm";
        std::filesystem::permissions(programm, std::filesystem::perms(0755));
        // The new file lies outside bin, so dateienImOrdner counts only the program and any
        // leftover temporary file.
        std::ofstream(neu, std::ios::binary) << std::string(5000, 'n') << "neues Programm";
    }

    // Publishes the artefact under the download address and a 1.1.0 manifest carrying the given
    // signature, then runs pruefen so that 1.1.0 becomes the current offer.
    void anbieten(const std::string& signatur, const std::string& artefakt) {
        abrufer.dateien["https://127.0.0.1/kellvio"] = artefakt;
        std::string text = manifest("1.1.0");
        Json m = Json::parse(text);
        m["platforms"]["linux-x86_64"]["signature"] = signatur;
        abrufer.dateien["https://127.0.0.1/latest.json"] = m.dump();
        ASSERT_TRUE(aktualisierer.pruefen().ok());
    }

    // Counts the entries in bin; 1 means only the program is there and no temporary file was left
    // behind.
    [[nodiscard]] std::size_t dateienImOrdner() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(programm.parent_path()),
                          std::filesystem::directory_iterator()));
    }
};

TEST(Installieren, eineGepruefteDateiErsetztDasProgrammAusfuehrbar) {
    Installation i;
    i.anbieten(i.paar.signieren(i.neu, false, freigabe), dateiText(i.neu));
    auto ergebnis = i.aktualisierer.installieren("1.1.0");
    ASSERT_TRUE(ergebnis.ok()) << ergebnis.fehler();
    EXPECT_EQ(dateiText(i.programm), dateiText(i.neu));
    EXPECT_EQ(std::filesystem::status(i.programm).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::owner_exec);
    EXPECT_EQ(i.dateienImOrdner(), 1U) << "no temporary file stays behind";
    // The download cap is 64 << 20, which is 67,108,864 bytes: the lower bound applied to an old
    // program of only 14 bytes.
    EXPECT_EQ(i.abrufer.grenzen.hoechstBytes, std::uint64_t{64} << 20) << "a small program: the floor";
    EXPECT_EQ(i.abrufer.grenzen.frist, std::chrono::minutes(15));
}

TEST(Installieren, nurDieSignaturDieserVersionFuerDiesePlattformWirdAngenommen) {
    struct Fall {
        const char* was;
        std::string kommentar;
    };
    // The trusted comment must match "kellvio 1.1.0 linux-x86_64" exactly: a lower version,
    // another platform, one trailing space or free text are each refused. The error quotes both
    // the signed comment and the expected one.
    for (const auto& fall :
         {Fall{"ältere Version (Rückschritt)", "kellvio 0.0.1 linux-x86_64"},
          Fall{"andere Plattform", "kellvio 1.1.0 linux-aarch64"},
          Fall{"Zusatz", "kellvio 1.1.0 linux-x86_64 "}, Fall{"freier Kommentar", "kellvio test"}}) {
        Installation i;
        i.anbieten(i.paar.signieren(i.neu, false, fall.kommentar), dateiText(i.neu));
        auto ergebnis = i.aktualisierer.installieren("1.1.0");
        ASSERT_FALSE(ergebnis.ok()) << fall.was;
        EXPECT_EQ(ergebnis.fehler(), "Die Signatur gehört nicht zu diesem Update (signiert ist „" +
                                         fall.kommentar + "“, erwartet „kellvio 1.1.0 linux-x86_64“)")
            << fall.was;
        EXPECT_EQ(dateiText(i.programm), "altes Programm") << fall.was;
        EXPECT_EQ(i.dateienImOrdner(), 1U) << fall.was;
    }
}

// On construction, regular files whose names begin with ".kellvio-update-" are removed from the
// program's folder. A directory with that prefix and unrelated files stay. No key is needed for
// this.
TEST(Aktualisierer, raeumtZwischendateienFruehererDownloadsBeimStartAuf) {
    Testordner ordner;
    const auto programm = ordner.pfad() / "kellvio";
    for (const char* name : {"kellvio", ".kellvio-update-a1B2c3", ".kellvio-update-x", "notizen.txt"})
        std::ofstream(ordner.pfad() / name) << name;
    std::filesystem::create_directory(ordner.pfad() / ".kellvio-update-ordner");
    SpeicherAbrufer abrufer;
    Aktualisierer mitServer({"https://127.0.0.1/latest.json", "", "linux-x86_64", "1.0.0", std::nullopt},
                            abrufer, programm);
    std::set<std::string> namen;
    for (const auto& eintrag : std::filesystem::directory_iterator(ordner.pfad()))
        namen.insert(eintrag.path().filename().string());
    EXPECT_EQ(namen, (std::set<std::string>{"kellvio", "notizen.txt", ".kellvio-update-ordner"}));
}

TEST(Installieren, wasNichtGeprueftWerdenKannLaesstDasProgrammByteFuerByteStehen) {
    struct Fall {
        const char* was;
        std::size_t abschneiden;  // bytes kept of the artefact; 0 = all
        bool fremderSchluessel;
        bool gekippt;
    };
    // The artefact is 5014 bytes. Truncating it to 4000, signing with a foreign key, or flipping
    // one bit must each fail, with the program unchanged and no temporary file left.
    for (auto fall : {Fall{"abgeschnitten", 4000, false, false}, Fall{"fremder Schlüssel", 0, true, false},
                      Fall{"gekipptes Byte", 0, false, true}}) {
        Installation i;
        MinisignPaar fremd(i.ordner.pfad(), "fremd");
        std::string signatur = (fall.fremderSchluessel ? fremd : i.paar).signieren(i.neu, false, freigabe);
        std::string artefakt = dateiText(i.neu);
        if (fall.abschneiden != 0) artefakt.resize(fall.abschneiden);
        // Byte 10 lies in the run of 'n', and XOR with 0x20 turns it into 'N'.
        if (fall.gekippt) artefakt[10] ^= 0x20;
        i.anbieten(signatur, artefakt);
        EXPECT_FALSE(i.aktualisierer.installieren("1.1.0").ok()) << fall.was;
        EXPECT_EQ(dateiText(i.programm), "altes Programm") << fall.was;
        EXPECT_EQ(i.dateienImOrdner(), 1U) << fall.was;
    }
}

TEST(Installieren, nurDasZuletztGepruefteAngebotWirdInstalliert) {
    Installation i;
    i.anbieten(i.paar.signieren(i.neu, false, freigabe), dateiText(i.neu));
    // A version other than the last checked offer is refused without downloading. After that, a
    // missing artefact passes the fetcher's error through unchanged.
    auto anders = i.aktualisierer.installieren("9.9.9");
    ASSERT_FALSE(anders.ok());
    EXPECT_EQ(anders.fehler(), "Dieses Update wird nicht mehr angeboten");
    i.abrufer.dateien.erase("https://127.0.0.1/kellvio");
    auto fehlt = i.aktualisierer.installieren("1.1.0");
    ASSERT_FALSE(fehlt.ok());
    EXPECT_EQ(fehlt.fehler(), "Der Update-Server antwortet mit HTTP 404");
    EXPECT_EQ(dateiText(i.programm), "altes Programm");
}

TEST(Installieren, einOrdnerOhneSchreibrechtVerweistAufDiePaketverwaltung) {
    Installation i;
    i.anbieten(i.paar.signieren(i.neu, false, freigabe), dateiText(i.neu));
    // With the folder read-only, installing must fail with a pointer to the package manager. The
    // child exits 3 if it cannot give up root, and 0 only if that hint appears in the error.
    std::filesystem::permissions(i.programm.parent_path(), std::filesystem::perms(0555));
    // Root writes anywhere; the check then runs in a child that gave up root, as a user's program would.
    EXPECT_EXIT(
        {
#ifndef _WIN32  // left out of the Windows build (cmake/windows.cmake): no permission bits there
            if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);
#endif
            auto ergebnis = i.aktualisierer.installieren("1.1.0");
            bool gemeldet =
                !ergebnis.ok() &&
                ergebnis.fehler().find("Bitte über die Paketverwaltung aktualisieren.") != std::string::npos;
            std::_Exit(gemeldet ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Write access is restored after the child has run, before the program file is compared.
    std::filesystem::permissions(i.programm.parent_path(), std::filesystem::perms(0755));
    EXPECT_EQ(dateiText(i.programm), "altes Programm");
}

TEST(Aktualisierer, ohneManifestadresseSagtDerBuildDassUpdatesFehlen) {
    SpeicherAbrufer abrufer;
    Aktualisierer aktualisierer({"", "", "linux-x86_64", "1.0.0", std::nullopt}, abrufer,
                                "/opt/kellvio/kellvio");
    // Both results are computed before the loop, and both must be the same "not set up" error that
    // a build without a manifest address gives.
    for (const auto& antwort : {aktualisierer.pruefen(), aktualisierer.installieren("1.1.0")}) {
        ASSERT_FALSE(antwort.ok());
        EXPECT_EQ(antwort.fehler(), "Updates sind in diesem Build nicht eingerichtet.");
    }
}

}  // namespace
}  // namespace kellvio
