// The secret store against real keyrings: the unlocked one of the test environment, and
// private ones this test starts on a bus of its own (locked, or missing altogether).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "../kern/warteschleife.hpp"
#include "alarm_testhilfen.hpp"
#include "arbeiterpool.hpp"
#include "befehle.hpp"
#include "geheimnis_befehle.hpp"
#include "geheimnis_secret.hpp"

namespace kellvio::linux {
namespace {

using namespace std::chrono_literals;

// Names of this process only: nothing collides with a parallel run on the same keyring.
std::string eigenerName(const char* was) {
    return std::string("test-") + std::to_string(getpid()) + "-" + was;
}

std::optional<std::string> gelesen(SecretSpeicher& speicher, const std::string& name) {
    auto antwort = speicher.lesen(name);
    EXPECT_TRUE(antwort.ok()) << (antwort.ok() ? "" : antwort.fehler());
    return antwort.ok() ? antwort.wert() : std::nullopt;
}

TEST(GeheimnisImSchluesselbund, umlauteUndLeererTextKommenUnveraendertZurueck) {
    SecretSpeicher speicher;
    auto name = eigenerName("geraeteschluessel");
    const std::string wert = "Schlüssel-ÄÖÜäöüß-€-😀";
    ASSERT_TRUE(speicher.schreiben(name, wert).ok());
    EXPECT_EQ(gelesen(speicher, name), wert);
    ASSERT_TRUE(speicher.schreiben(name, "").ok());
    EXPECT_EQ(gelesen(speicher, name), std::optional<std::string>("")) << "empty text, not null";
    ASSERT_TRUE(speicher.entfernen(name).ok());
    EXPECT_EQ(gelesen(speicher, name), std::nullopt);
}

TEST(GeheimnisImSchluesselbund, nieGeschriebenIstNullUndEntfernenEinesFehlendenGelingt) {
    SecretSpeicher speicher;
    auto name = eigenerName("nie");
    EXPECT_EQ(gelesen(speicher, name), std::nullopt);
    EXPECT_TRUE(speicher.entfernen(name).ok());
}

TEST(GeheimnisImSchluesselbund, liegtAlsEinEintragMitBezeichnungUndMerkmalen) {
    SecretSpeicher speicher;
    auto name = eigenerName("tresilo-schluessel");
    ASSERT_TRUE(speicher.schreiben(name, "erst").ok());
    ASSERT_TRUE(speicher.schreiben(name, "dann").ok());
    // What the desktop's own keyring tool lists: one item, replaced in place.
    std::string liste =
        testhilfe::ausfuehren({"secret-tool", "search", "--all", "name", name, "service", "kellvio"});
    EXPECT_NE(liste.find("label = " + name + ".kellvio"), std::string::npos) << liste;
    EXPECT_NE(liste.find("secret = dann"), std::string::npos);
    EXPECT_EQ(liste.find("secret = erst"), std::string::npos);
    EXPECT_TRUE(speicher.entfernen(name).ok());
}

TEST(GeheimnisImSchluesselbund, eineKopieInEinemAnderenSchluesselbundWirdNieGelesen) {
    const auto name = eigenerName("kopie");
    // A stale copy in the in-memory "session" keyring, beside the default one the store writes to.
    testhilfe::ausfuehren(
        {"sh", "-c",
         "printf alt | secret-tool store --label=alt --collection=session name \"$1\" service kellvio", "sh",
         name});
    SecretSpeicher speicher;
    EXPECT_EQ(gelesen(speicher, name), std::nullopt);
    ASSERT_TRUE(speicher.schreiben(name, "neu").ok());
    EXPECT_EQ(gelesen(speicher, name), "neu");
    EXPECT_TRUE(speicher.entfernen(name).ok());
    testhilfe::ausfuehren({"secret-tool", "clear", "name", name, "service", "kellvio"});
}

// The checks against private keyrings run in a child process: the session bus of a process is
// fixed at its first use, and this process already talks to the environment's keyring. The child
// is this same program, started with KELLVIO_GEHEIMNIS_PROBE set; it does its calls before any
// test runs, prints one line per call and ends.
std::string probeZeile(const char* was, const Ergebnis<std::optional<std::string>>& e) {
    if (!e.ok()) return std::string(was) + ": Fehler: " + e.fehler();
    return std::string(was) + (e.wert() ? ": Wert " + *e.wert() : ": null");
}
std::string probeZeile(const char* was, const Status& s) {
    return std::string(was) + (s.ok() ? ": ok" : ": Fehler: " + s.fehler());
}

[[maybe_unused]] const bool probeLaeuft = [] {
    const char* art = std::getenv("KELLVIO_GEHEIMNIS_PROBE");
    if (art == nullptr) return false;
    SecretSpeicher speicher;
    if (std::string_view(art) == "haengt") {
        // Through the registry as the program runs it: the answer must come later, via the loop.
        Warteschleife schleife;
        Arbeiterpool arbeiter{1};
        Befehlsregister befehle{schleife, arbeiter};
        geheimnisBefehleEintragen(befehle, speicher);
        std::optional<Antwort> antwort;
        auto beginn = std::chrono::steady_clock::now();
        befehle.aufrufen("geheimnis_lesen", Json{{"name", "geraeteschluessel"}},
                         [&](const Antwort& a) { antwort = a; });
        std::printf("sofort beantwortet: %s\n", antwort ? "ja" : "nein");
        if (!antwort) schleife.eineAbarbeiten();
        std::printf("lesen: %s\n", antwort->ok() ? "ok" : antwort->fehler().c_str());
        std::printf("binnen 10 s: %s\n", std::chrono::steady_clock::now() - beginn < 10s ? "ja" : "nein");
        std::fflush(stdout);
        std::_Exit(0);
    }
    if (std::string_view(art) == "schreiben") {
        std::printf("%s\n",
                    probeZeile("schreiben", speicher.schreiben("geraeteschluessel", "geheim")).c_str());
    }
    std::printf("%s\n", probeZeile("lesen", speicher.lesen("geraeteschluessel")).c_str());
    std::printf("%s\n", probeZeile("lesen nie geschrieben", speicher.lesen("nie-geschrieben")).c_str());
    if (std::string_view(art) == "pruefen") {
        std::printf("%s\n", probeZeile("schreiben", speicher.schreiben("geraeteschluessel", "neu")).c_str());
        std::printf("%s\n", probeZeile("entfernen", speicher.entfernen("geraeteschluessel")).c_str());
    }
    std::fflush(stdout);
    std::_Exit(0);
}();

// A session bus without service activation, so nothing starts a keyring behind the test's back.
class EigenerBus {
public:
    EigenerBus() {
        auto konfig = ordner_.pfad() / "bus.conf";
        std::ofstream(konfig)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path="
            << (ordner_.pfad() / "bus").string()
            << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        bus_ = std::make_unique<testhilfe::Prozess>(
            std::vector<std::string>{"dbus-daemon", "--config-file=" + konfig.string(), "--nofork",
                                     "--nopidfile"},
            testhilfe::umgebungMit({}));
        auto antwortet = [&] {
            return aufrufen("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId", {})
                       .find('\'') != std::string::npos;
        };
        EXPECT_TRUE(testhilfe::warteBis(antwortet, 10s));
    }

    [[nodiscard]] std::string adresse() const { return "unix:path=" + (ordner_.pfad() / "bus").string(); }

    // One method call with gdbus; its printed answer, empty when the call failed.
    std::string aufrufen(const char* ziel, const std::string& pfad, const char* methode,
                         const std::vector<std::string>& argumente) const {
        std::vector<std::string> aufruf{"gdbus", "call",          "--address", adresse(),  "--dest",
                                        ziel,    "--object-path", pfad,        "--method", methode};
        aufruf.insert(aufruf.end(), argumente.begin(), argumente.end());
        return testhilfe::ausfuehren(aufruf);
    }

    // gnome-keyring with a fresh, unlocked login keyring (empty password on its stdin).
    void schluesselbundStarten() {
        auto o = ordner_.pfad();
        for (const char* teil : {"home", "run", "daten"}) std::filesystem::create_directories(o / teil);
        std::filesystem::permissions(o / "run", std::filesystem::perms::owner_all);
        schluesselbund_ = std::make_unique<testhilfe::Prozess>(
            std::vector<std::string>{"gnome-keyring-daemon", "--foreground", "--unlock",
                                     "--components=secrets"},
            testhilfe::umgebungMit({"DBUS_SESSION_BUS_ADDRESS=" + adresse(), "HOME=" + (o / "home").string(),
                                    "XDG_RUNTIME_DIR=" + (o / "run").string(),
                                    "XDG_DATA_HOME=" + (o / "daten").string()}),
            "\n");
        ASSERT_TRUE(testhilfe::warteBis([&] { return !standardSammlung().empty(); }, 10s));
    }

    // The object path behind the alias "default", empty while there is none.
    std::string standardSammlung() const {
        // Printed as (objectpath '/org/freedesktop/secrets/collection/login',)
        std::string antwort = aufrufen("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                       "org.freedesktop.Secret.Service.ReadAlias", {"default"});
        auto anfang = antwort.find('\'');
        if (anfang == std::string::npos) return {};
        std::string pfad = antwort.substr(anfang + 1, antwort.find('\'', anfang + 1) - anfang - 1);
        return pfad == "/" ? std::string() : pfad;
    }

    // Freezes the keyring daemon (SIGSTOP) or lets it go on (SIGCONT).
    void schluesselbundAnhalten(bool an) const { schluesselbund_->signal(an ? SIGSTOP : SIGCONT); }

    // Locks the default keyring through the Secret Service itself (locking needs no prompt).
    void sperren() const {
        aufrufen("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                 {"['" + standardSammlung() + "']"});
    }

    // Runs the child with this bus as its session bus and returns its lines.
    std::string probe(const char* art) const {
        char selbst[4096] = {};
        auto laenge = readlink("/proc/self/exe", selbst, sizeof(selbst) - 1);
        if (laenge <= 0) return "kein Pfad zum Testprogramm";
        std::vector<std::string> umgebung = testhilfe::umgebungMit(
            {"DBUS_SESSION_BUS_ADDRESS=" + adresse(), std::string("KELLVIO_GEHEIMNIS_PROBE=") + art});
        auto envp = testhilfe::cListe(umgebung);
        char* argv[] = {selbst, nullptr};
        gchar* ausgabe = nullptr;
        if (!g_spawn_sync(nullptr, argv, envp.data(), G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &ausgabe,
                          nullptr, nullptr, nullptr)) {
            return "Kindprozess startet nicht";
        }
        std::string text = ausgabe != nullptr ? ausgabe : "";
        g_free(ausgabe);
        return text;
    }

private:
    testhilfe::TempOrdner ordner_;
    std::unique_ptr<testhilfe::Prozess> bus_;
    std::unique_ptr<testhilfe::Prozess> schluesselbund_;
};

TEST(GeheimnisImSchluesselbund, einGesperrterSchluesselbundIstEinFehlerNieNull) {
    EigenerBus bus;
    bus.schluesselbundStarten();
    ASSERT_EQ(bus.probe("schreiben"), "schreiben: ok\nlesen: Wert geheim\nlesen nie geschrieben: null\n");
    bus.sperren();
    const std::string gesperrt =
        "Fehler: Der Schlüsselbund ist gesperrt – bitte entsperren und erneut versuchen";
    EXPECT_EQ(bus.probe("pruefen"), "lesen: " + gesperrt + "\nlesen nie geschrieben: " + gesperrt +
                                        "\nschreiben: " + gesperrt + "\nentfernen: " + gesperrt + "\n");
}

TEST(GeheimnisImSchluesselbund, einHaengenderSchluesselbundHaeltWederHauptschleifeNochArbeiterLangeAuf) {
    EigenerBus bus;
    bus.schluesselbundStarten();
    bus.schluesselbundAnhalten(true);
    auto zeilen = bus.probe("haengt");
    bus.schluesselbundAnhalten(false);
    EXPECT_EQ(zeilen,
              "sofort beantwortet: nein\nlesen: Der Schlüsselbund antwortet nicht – bitte erneut versuchen\n"
              "binnen 10 s: ja\n");
}

TEST(GeheimnisImSchluesselbund, ohneSchluesselbundDienstIstEsEinFehlerNieNull) {
    EigenerBus bus;
    auto zeilen = bus.probe("pruefen");
    std::size_t anzahl = 0;
    for (std::size_t an = 0;
         (an = zeilen.find(": Fehler: Schlüsselbund nicht erreichbar: ", an)) != std::string::npos; ++an) {
        ++anzahl;
    }
    EXPECT_EQ(anzahl, 4U) << zeilen;
}

}  // namespace
}  // namespace kellvio::linux
