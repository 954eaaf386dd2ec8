/*
 * Tests tresiloAnfrage, a libcurl-based HTTP request to a register, against HttpTestkasse, a
 * loopback server that records raw requests and counts connections. The tests cover the exact
 * request it sends, checks on address, path and key that reject bad input before any connection,
 * and unchanged passthrough of any status. They also cover UTF-8 repair of the reply, refused and
 * silent peers, incomplete or oversized bodies, curl's own errors, and ignoring proxy variables.
 * The last fixture runs the same request as the "tresilo_anfrage" command: Befehlsregister hands
 * it to a one-thread Arbeiterpool and answers through Warteschleife, and a closed Uebergaben stops
 * it before it reaches the register.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "arbeiterpool.hpp"
#include "befehle.hpp"
#include "http_testkasse.hpp"
#include "kasse_befehle.hpp"
#include "tresilo.hpp"
#include "uebergaben.hpp"
#include "utf8.hpp"
#include "warteschleife.hpp"

namespace kellvio {
namespace {

using test::HttpTestkasse;
using namespace std::chrono_literals;

// Canned reply whose Content-Length of 22 equals the byte count of its JSON body.
const std::string kJsonOk =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
    "22\r\n\r\n{\"ergebnis\":\"gebucht\"}";

// Keeps everything up to and including the last header's CRLF. That lets each header be searched
// as "\r\nName: value\r\n" without matching inside another header.
std::string kopfVon(const std::string& anfrage) { return anfrage.substr(0, anfrage.find("\r\n\r\n") + 2); }
std::string inhaltVon(const std::string& anfrage) { return anfrage.substr(anfrage.find("\r\n\r\n") + 4); }

// A port on loopback on which nothing listens: bound once, then closed again.
std::uint16_t freierPort() {
    // The server is built in place with an empty reply only to obtain a bound port. The reset
    // closes it, so a later connect to that port is refused.
    std::optional<HttpTestkasse> kurz(std::in_place, "");
    const auto port = kurz->port();
    kurz.reset();
    return port;
}

TEST(Tresilo, getMitSchluesselSendetAuthorizationUndKeinenContentType) {
    HttpTestkasse kasse(kJsonOk);
    auto antwort = tresiloAnfrage({kasse.adresse(), "/tresilo/v1/info", "geheim-1", std::nullopt});
    ASSERT_TRUE(antwort.ok()) << antwort.fehler();
    EXPECT_EQ(antwort.wert().status, 200);
    EXPECT_EQ(antwort.wert().text, R"({"ergebnis":"gebucht"})");
    const auto kopf = kopfVon(kasse.anfragen().at(0));
    EXPECT_EQ(kopf.rfind("GET /tresilo/v1/info HTTP/1.1\r\n", 0), 0U) << kopf;
    EXPECT_NE(kopf.find("\r\nHost: " + kasse.adresse() + "\r\n"), std::string::npos) << kopf;
    EXPECT_NE(kopf.find("\r\nAuthorization: Bearer geheim-1\r\n"), std::string::npos) << kopf;
    EXPECT_EQ(kopf.find("Content-Type"), std::string::npos) << kopf;
    // No Expect header is allowed either, so the client does not wait for a 100-continue round
    // trip.
    EXPECT_EQ(kopf.find("Expect"), std::string::npos) << kopf;
}

TEST(Tresilo, postOhneSchluesselUndLeererPostSendenDenInhaltByteFuerByte) {
    struct Fall {
        std::optional<std::string> schluessel;
        std::string inhalt;
    };
    // Cases: non-ASCII body without key, short body with key, empty body without key.
    // Content-Length is compared with size(), which counts bytes rather than characters.
    for (const Fall& fall : {Fall{std::nullopt, R"({"code":"123456","geraet":"PC Kässe"})"},
                             Fall{"k", R"({"id":"a"})"}, Fall{std::nullopt, ""}}) {
        // A fresh server per case, so anfragen().at(0) is always this case's request.
        HttpTestkasse kasse(kJsonOk);
        auto antwort = tresiloAnfrage({kasse.adresse(), "/tresilo/v1/koppeln", fall.schluessel, fall.inhalt});
        ASSERT_TRUE(antwort.ok()) << antwort.fehler();
        const auto anfrage = kasse.anfragen().at(0);
        const auto kopf = kopfVon(anfrage);
        EXPECT_EQ(kopf.rfind("POST /tresilo/v1/koppeln HTTP/1.1\r\n", 0), 0U) << kopf;
        EXPECT_NE(kopf.find("\r\nContent-Type: application/json; charset=utf-8\r\n"), std::string::npos)
            << kopf;
        EXPECT_NE(kopf.find("\r\nContent-Length: " + std::to_string(fall.inhalt.size()) + "\r\n"),
                  std::string::npos);
        // Authorization must appear exactly when a key was given.
        EXPECT_EQ(kopf.find("Authorization") != std::string::npos, fall.schluessel.has_value()) << kopf;
        EXPECT_EQ(inhaltVon(anfrage), fall.inhalt);
    }
}

TEST(Tresilo, adresseUndPfadWerdenVorJederVerbindungGeprueft) {
    const std::string adresse(kTresiloUngueltigeAdresse);
    const std::string pfad(kTresiloUngueltigerPfad);
    struct Fall {
        std::string adresse;
        std::string pfad;
        std::optional<std::string> fehler;
    };
    // Addresses up to 100 characters pass and 101 fail. Spaces, brackets, slashes, underscores and
    // non-ASCII fail too. The path must begin with "/tresilo/". With both wrong, the address error
    // is returned, so the address is checked first.
    for (const Fall& fall : {
             Fall{"kasse-1.local:47811", "/tresilo/v1/info", std::nullopt},
             Fall{"127.0.0.1:47811", "/tresilo/", std::nullopt},
             Fall{std::string(100, 'a'), "/tresilo/v1/info", std::nullopt},
             Fall{std::string(101, 'a'), "/tresilo/v1/info", adresse},
             Fall{"", "/tresilo/v1/info", adresse},
             Fall{"kasse pc", "/tresilo/v1/info", adresse},
             Fall{"[::1]:47811", "/tresilo/v1/info", adresse},
             Fall{"kasse/x", "/tresilo/v1/info", adresse},
             Fall{"kasse_1", "/tresilo/v1/info", adresse},
             Fall{"kässe", "/tresilo/v1/info", adresse},
             Fall{"kasse pc", "/tresilo", adresse},
             Fall{"kasse", "/tresilo", pfad},
             Fall{"kasse", "/andere/v1/info", pfad},
             Fall{"kasse", "", pfad},
         }) {
        auto fehler = tresiloPruefen(fall.adresse, fall.pfad);
        EXPECT_EQ(fehler ? std::optional(fehler->text) : std::nullopt, fall.fehler)
            << fall.adresse << " " << fall.pfad;
    }
    // The request runs the same checks, and the server's count of zero shows nothing was opened.
    HttpTestkasse kasse(kJsonOk);
    EXPECT_EQ(tresiloAnfrage({"kasse pc", "/tresilo/v1/info", std::nullopt, std::nullopt}).fehler(), adresse);
    EXPECT_EQ(tresiloAnfrage({kasse.adresse(), "/tresilo", std::nullopt, std::nullopt}).fehler(), pfad);
    EXPECT_EQ(kasse.verbindungen(), 0);
}

TEST(Tresilo, einSchluesselMitZeilenumbruchSchmuggeltKeineKoepfe) {
    HttpTestkasse kasse(kJsonOk);
    // A CR LF in the key could start a header of its own, so such a key is refused before
    // connecting.
    auto antwort = tresiloAnfrage({kasse.adresse(), "/tresilo/v1/info", "k\r\nX-Boese: 1", std::nullopt});
    EXPECT_EQ(antwort.fehler(), kTresiloUngueltigerSchluessel);
    EXPECT_EQ(kasse.verbindungen(), 0);
}

// The path goes out literally, so a dot segment would reach the register, which may resolve it
// and leave "/tresilo/"; written with %2E it may be decoded first.
TEST(Tresilo, punktsegmenteWerdenAbgelehntBevorDieKasseEtwasSieht) {
    HttpTestkasse kasse(kJsonOk);
    // Rejected are segments of exactly one or two dots, literal or as %2e in either case,
    // including before a query.
    for (const char* pfad :
         {"/tresilo/../admin", "/tresilo/./v1/info", "/tresilo/v1/../../admin", "/tresilo/..",
          "/tresilo/v1/.", "/tresilo/%2e%2E/admin", "/tresilo/.%2e", "/tresilo/v1/..?x=1"}) {
        EXPECT_EQ(tresiloAnfrage({kasse.adresse(), pfad, std::nullopt, std::nullopt}).fehler(),
                  kTresiloUngueltigerPfad)
            << pfad;
    }
    EXPECT_EQ(kasse.verbindungen(), 0);
    // Still accepted: dots inside a name, three dots, ".." only in the query, an empty segment,
    // and %2e three times.
    for (const char* pfad : {"/tresilo/v1/a..b", "/tresilo/.versteckt", "/tresilo/...",
                             "/tresilo/v1/info?nach=../x", "/tresilo/v1//info", "/tresilo/%2e%2e%2e"}) {
        EXPECT_FALSE(tresiloPruefen("kasse", pfad).has_value()) << pfad;
    }
}

// Beyond curl's limit for a text option (8,000,000 characters) CURLOPT_URL is refused: the
// request must not go out, and the message is curl's own.
TEST(Tresilo, eineOptionDieCurlAblehntScheitertMitCurlsBeschreibung) {
    HttpTestkasse kasse(kJsonOk);
    // The URL is built from the address plus this path, so it exceeds curl's limit. The error is
    // kTresiloFehlgeschlagen followed by curl's text for CURLE_BAD_FUNCTION_ARGUMENT.
    const std::string pfad = "/tresilo/" + std::string(8'000'000, 'a');
    auto antwort = tresiloAnfrage({kasse.adresse(), pfad, std::nullopt, std::nullopt});
    ASSERT_FALSE(antwort.ok());
    EXPECT_EQ(antwort.fehler(),
              std::string(kTresiloFehlgeschlagen) + curl_easy_strerror(CURLE_BAD_FUNCTION_ARGUMENT));
    EXPECT_EQ(kasse.verbindungen(), 0);
}

TEST(Tresilo, jederStatusIstErfolgUndDerInhaltKommtUnveraendert) {
    const std::string inhalt = R"({"fehler":"Die TSE antwortet nicht."})";
    HttpTestkasse kasse("HTTP/1.1 500 Internal Server Error\r\nContent-Length: " +
                        std::to_string(inhalt.size()) + "\r\n\r\n" + inhalt);
    auto antwort = tresiloAnfrage({kasse.adresse(), "/tresilo/v1/bestellungen", "k", "{}"});
    // An HTTP 500 is still ok(): status and body pass to the caller unchanged, and judging them is
    // left to the caller.
    ASSERT_TRUE(antwort.ok()) << antwort.fehler();
    EXPECT_EQ(antwort.wert().status, 500);
    EXPECT_EQ(antwort.wert().text, inhalt);
}

TEST(Tresilo, ungueltigesUtf8WirdErsetztUndEinAngekuendigterZeichensatzZaehltNicht) {
    const std::string inhalt = "Kasse \xC3\xA4 \xFF \xE2\x82 \xED\xA0\x80!";
    HttpTestkasse kasse(
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Length: " +
        std::to_string(inhalt.size()) + "\r\n\r\n" + inhalt);
    auto antwort = tresiloAnfrage({kasse.adresse(), "/tresilo/v1/info", std::nullopt, std::nullopt});
    ASSERT_TRUE(antwort.ok()) << antwort.fehler();
    // The announced iso-8859-1 is ignored and the bytes are cleaned as UTF-8. The two-byte
    // sequence stays, \xFF and the truncated \xE2\x82 each give one U+FFFD, and the three
    // surrogate bytes give three.
    EXPECT_EQ(antwort.wert().text, "Kasse \xC3\xA4 \uFFFD \uFFFD \uFFFD\uFFFD\uFFFD!");
}

TEST(Tresilo, abgelehnteVerbindungScheitertSofort) {
    // The port was just closed, so the connect is refused at once rather than timing out.
    const auto port = freierPort();
    const auto beginn = std::chrono::steady_clock::now();
    auto antwort =
        tresiloAnfrage({"127.0.0.1:" + std::to_string(port), "/tresilo/v1/info", std::nullopt, std::nullopt});
    EXPECT_EQ(antwort.fehler(), kTresiloNichtErreichbar);
    // Refused means answered: it must not sit out the 4-s connect time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - beginn, 3s);
}

// Schweigen accepts but never answers. This test alone needs at least 20 s of run time.
TEST(Tresilo, eineKasseDieNieAntwortetScheitertNachZwanzigSekunden) {
    HttpTestkasse kasse("", HttpTestkasse::Art::Schweigen);
    const auto beginn = std::chrono::steady_clock::now();
    auto antwort = tresiloAnfrage({kasse.adresse(), "/tresilo/v1/bestellungen", "k", "{}"});
    const auto dauer = std::chrono::steady_clock::now() - beginn;
    EXPECT_EQ(antwort.fehler(), kTresiloNichtErreichbar);
    EXPECT_GE(dauer, 20s);
    EXPECT_LT(dauer, 25s);
}

TEST(Tresilo, einInhaltDerAusbleibtOderAbbrichtGibtLeerenText) {
    TresiloFristen kurz;
    // Only the body deadline is shortened to 300 ms, so the held body times out quickly.
    kurz.inhalt = 300ms;
    {
        // 40 body bytes are announced but only 12 are sent. The reply is still ok with status 200,
        // but its text is empty, never a partial body.
        HttpTestkasse kasse("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"ergebnis\":",
                            HttpTestkasse::Art::AnfangHalten);
        auto antwort = tresiloAnfrage({kasse.adresse(), "/tresilo/v1/bestellungen", "k", "{}"}, kurz);
        ASSERT_TRUE(antwort.ok()) << antwort.fehler();
        EXPECT_EQ(antwort.wert().status, 200);
        EXPECT_EQ(antwort.wert().text, "");
    }
    // The same short body with the default Art and default deadlines must also give empty text.
    HttpTestkasse kasse("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"ergebnis\":");
    auto antwort = tresiloAnfrage({kasse.adresse(), "/tresilo/v1/bestellungen", "k", "{}"});
    ASSERT_TRUE(antwort.ok()) << antwort.fehler();
    EXPECT_EQ(antwort.wert().text, "");
}

TEST(Tresilo, einRiesigerInhaltWirdNichtGelesen) {
    // A 9 MiB body still yields ok and status 200, but the text stays empty.
    const std::string inhalt(9 * 1024 * 1024, 'x');
    HttpTestkasse kasse("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(inhalt.size()) + "\r\n\r\n" +
                        inhalt);
    auto antwort = tresiloAnfrage({kasse.adresse(), "/tresilo/v1/info", std::nullopt, std::nullopt});
    ASSERT_TRUE(antwort.ok()) << antwort.fehler();
    EXPECT_EQ(antwort.wert().status, 200);
    EXPECT_EQ(antwort.wert().text, "");
}

TEST(Tresilo, eineKaputteAntwortIstEinAndererFehlerMitDerBeschreibungDesClients) {
    HttpTestkasse kasse("Das ist kein HTTP\r\n\r\n");
    auto antwort = tresiloAnfrage({kasse.adresse(), "/tresilo/v1/info", "geheim-1", std::nullopt});
    ASSERT_FALSE(antwort.ok());
    // A reply that is not HTTP fails with kTresiloFehlgeschlagen plus a description. The key sent
    // along must not appear in that message.
    EXPECT_EQ(antwort.fehler().rfind(kTresiloFehlgeschlagen, 0), 0U) << antwort.fehler();
    EXPECT_GT(antwort.fehler().size(), kTresiloFehlgeschlagen.size());
    EXPECT_EQ(antwort.fehler().find("geheim-1"), std::string::npos);
}

// Sets an environment variable for its lifetime and removes it in the destructor. Only the name
// pointer is kept, so the name must outlive the object; string literals do. Copying is deleted so
// removal happens once.
class Umgebungsvariable {
public:
    Umgebungsvariable(const char* name, const std::string& wert) : name_(name) {
#ifdef _WIN32
        ::_putenv_s(name, wert.c_str());
#else
        ::setenv(name, wert.c_str(), 1);
#endif
    }
    ~Umgebungsvariable() {
#ifdef _WIN32
        ::_putenv_s(name_, "");  // an empty value removes the variable
#else
        ::unsetenv(name_);
#endif
    }
    Umgebungsvariable(const Umgebungsvariable&) = delete;
    Umgebungsvariable& operator=(const Umgebungsvariable&) = delete;

private:
    const char* name_;
};

TEST(Tresilo, einProxyAusDerUmgebungWirdNichtBenutzt) {
    HttpTestkasse proxy("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nproxy");
    HttpTestkasse kasse(kJsonOk);
    const std::string url = "http://" + proxy.adresse();
    // Both spellings of each proxy variable point to a second server, and no_proxy is emptied so
    // no exception can apply.
    Umgebungsvariable a("http_proxy", url), b("HTTP_PROXY", url), c("all_proxy", url), d("ALL_PROXY", url);
    Umgebungsvariable e("no_proxy", ""), f("NO_PROXY", "");
    auto antwort = tresiloAnfrage({kasse.adresse(), "/tresilo/v1/info", "k", std::nullopt});
    ASSERT_TRUE(antwort.ok()) << antwort.fehler();
    EXPECT_EQ(antwort.wert().text, R"({"ergebnis":"gebucht"})");
    // The request must go straight to the register: the proxy sees no connection and the register
    // sees exactly one.
    EXPECT_EQ(proxy.verbindungen(), 0);
    EXPECT_EQ(kasse.verbindungen(), 1);
}

// The command as the bridge reaches it: registered, on one worker, answering through the loop.
class Tresilobefehl : public ::testing::Test {
protected:
    void SetUp() override { kasseBefehleEintragen(befehle, uebergaben); }

    // Members are built in declaration order and destroyed in reverse. The register is destroyed
    // first, then the pool, then uebergaben and the loop it uses, and the server last.
    HttpTestkasse kasse{kJsonOk};
    Warteschleife hauptschleife;
    Uebergaben uebergaben;  // outlives the pool whose jobs use it
    // A single worker thread runs the request off the calling thread.
    Arbeiterpool arbeiter{1};
    Befehlsregister befehle{hauptschleife, arbeiter};
};

TEST_F(Tresilobefehl, laeuftAufEinemArbeiterUndLiefertStatusUndText) {
    std::optional<Antwort> antwort;
    befehle.aufrufen(
        "tresilo_anfrage",
        Json{{"adresse", kasse.adresse()}, {"pfad", "/tresilo/v1/info"}, {"schluessel", nullptr}},
        [&](const Antwort& a) { antwort = a; });
    // The answer is delivered as an item on the main loop. It stays unset until eineAbarbeiten
    // processes that item.
    EXPECT_FALSE(antwort.has_value()) << "answers through the main loop, not on the calling thread";
    hauptschleife.eineAbarbeiten();
    ASSERT_TRUE(antwort && antwort->ok()) << (antwort ? antwort->fehler() : "");
    EXPECT_EQ(antwort->wert(), (Json{{"status", 200}, {"text", R"({"ergebnis":"gebucht"})"}}));
    EXPECT_EQ(kasse.anfragen().at(0).rfind("GET ", 0), 0U);

    antwort.reset();
    // With "schluessel" missing altogether, an invalid address still returns the address error
    // through the same path.
    befehle.aufrufen("tresilo_anfrage", Json{{"adresse", "a b"}, {"pfad", "/tresilo/x"}},
                     [&](const Antwort& a) { antwort = a; });
    hauptschleife.eineAbarbeiten();
    EXPECT_EQ(antwort->fehler(), kTresiloUngueltigeAdresse);
}

// A booking asked for once the quit has begun would lose its answer with the program; it never
// reaches the register, and the page keeps it queued.
TEST_F(Tresilobefehl, nachBeginnDesBeendensErreichtKeineAnfrageDieKasse) {
    // Closing before the call means the request is refused as a hand-over started during shutdown.
    uebergaben.schliessen();
    std::optional<Antwort> antwort;
    befehle.aufrufen("tresilo_anfrage",
                     Json{{"adresse", kasse.adresse()},
                          {"pfad", "/tresilo/v1/bestellungen"},
                          {"schluessel", "k"},
                          {"inhalt", "{}"}},
                     [&](const Antwort& a) { antwort = a; });
    hauptschleife.eineAbarbeiten();
    ASSERT_TRUE(antwort.has_value());
    // Mapping success to "ok" keeps the comparison a plain string compare, and a failure message
    // stays readable.
    EXPECT_EQ(antwort->ok() ? "ok" : antwort->fehler(), kUebergabeBeimBeenden);
    EXPECT_EQ(kasse.verbindungen(), 0);
}

}  // namespace
}  // namespace kellvio
