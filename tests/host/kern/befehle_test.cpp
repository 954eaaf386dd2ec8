/*
 * Tests argumenteLesen and Befehlsregister: a table of reads and refusals for each argument type,
 * and dispatch of commands either on the calling thread or on an Arbeiterpool worker, whose answer
 * is posted to the Warteschleife. Other tests cover refusal of malformed, unknown and oversized
 * messages, the repair of non-UTF-8 text in answers, and turning thrown exceptions into error
 * answers plus log lines. For worker commands a test calls hauptschleife.eineAbarbeiten to run the
 * posted answer before checking it.
 */
#include "befehle.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "arbeiterpool.hpp"
#include "warteschleife.hpp"

namespace kellvio {
namespace {

// One table row; a null erwartet means argumenteLesen must fail.
struct Fall {
    const char* name;
    Argtyp typ;
    const char* eingabe;   // JSON of the argument object
    const char* erwartet;  // JSON of the read value, or nullptr when the bridge must refuse
};

// Names the case instead of dumping its bytes in test output.
void PrintTo(const Fall& fall, std::ostream* aus) { *aus << fall.name; }

class ArgumentTypen : public ::testing::TestWithParam<Fall> {};

// Every refusal must name both the command "probe" and the argument in „x“ quotes.
TEST_P(ArgumentTypen, liestOderVerweigertWieDieTabelle) {
    const Fall& fall = GetParam();
    Befehl befehl{"probe", {{"x", fall.typ}}, Faden::Hauptschleife, nullptr};
    auto gelesen = argumenteLesen(befehl, Json::parse(fall.eingabe));
    if (fall.erwartet == nullptr) {
        ASSERT_FALSE(gelesen.ok()) << fall.name;
        EXPECT_NE(gelesen.fehler().find("probe"), std::string::npos);
        EXPECT_NE(gelesen.fehler().find("„x“"), std::string::npos);
    } else {
        ASSERT_TRUE(gelesen.ok()) << fall.name << ": " << gelesen.fehler();
        EXPECT_EQ(gelesen.wert().at("x"), Json::parse(fall.erwartet)) << fall.name;
    }
}

// A missing TextOderNull reads as null, and an integer becomes 1.0 as Zahl32. U16 and U32 stop
// exactly at their maximum, U64 accepts 1.0 as 1 but refuses 1.5, -1 and strings, and a boolean is
// never read from 1.
INSTANTIATE_TEST_SUITE_P(
    Tabelle, ArgumentTypen,
    ::testing::Values(Fall{"text", Argtyp::Text, R"({"x":"ä"})", R"("ä")"},
                      Fall{"text fehlt", Argtyp::Text, R"({})", nullptr},
                      Fall{"text als zahl", Argtyp::Text, R"({"x":1})", nullptr},
                      Fall{"text null", Argtyp::Text, R"({"x":null})", nullptr},
                      Fall{"textOderNull fehlt ist null", Argtyp::TextOderNull, R"({})", "null"},
                      Fall{"textOderNull null", Argtyp::TextOderNull, R"({"x":null})", "null"},
                      Fall{"textOderNull text", Argtyp::TextOderNull, R"({"x":""})", R"("")"},
                      Fall{"textOderNull falsch", Argtyp::TextOderNull, R"({"x":false})", nullptr},
                      Fall{"wahr", Argtyp::Wahrheitswert, R"({"x":true})", "true"},
                      Fall{"wahr als 1", Argtyp::Wahrheitswert, R"({"x":1})", nullptr},
                      Fall{"zahl ganz wird float", Argtyp::Zahl32, R"({"x":1})", "1.0"},
                      Fall{"zahl bruch", Argtyp::Zahl32, R"({"x":0.5})", "0.5"},
                      Fall{"zahl als text", Argtyp::Zahl32, R"({"x":"1"})", nullptr},
                      Fall{"u16 grenze", Argtyp::U16, R"({"x":65535})", "65535"},
                      Fall{"u16 zu gross", Argtyp::U16, R"({"x":65536})", nullptr},
                      Fall{"u16 negativ", Argtyp::U16, R"({"x":-1})", nullptr},
                      Fall{"u32 grenze", Argtyp::U32, R"({"x":4294967295})", "4294967295"},
                      Fall{"u32 zu gross", Argtyp::U32, R"({"x":4294967296})", nullptr},
                      Fall{"u64 minus eins", Argtyp::U64, R"({"x":-1})", nullptr},
                      Fall{"u64 bruch", Argtyp::U64, R"({"x":1.5})", nullptr},
                      Fall{"u64 eins komma null", Argtyp::U64, R"({"x":1.0})", "1"},
                      Fall{"u64 null", Argtyp::U64, R"({"x":0})", "0"},
                      Fall{"u64 gross", Argtyp::U64, R"({"x":18446744073709551615})", "18446744073709551615"},
                      Fall{"u64 als text", Argtyp::U64, R"({"x":"2"})", nullptr}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in parameter names, so every other
        // character of the case name becomes "_".
        std::string name;
        for (char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Keys the command does not declare are dropped from the result rather than refused.
TEST(Argumente, unbekannteSchluesselWerdenIgnoriert) {
    Befehl befehl{"probe", {{"an", Argtyp::Wahrheitswert}}, Faden::Hauptschleife, nullptr};
    auto gelesen = argumenteLesen(befehl, Json::parse(R"({"an":true,"extra":[1,2]})"));
    ASSERT_TRUE(gelesen.ok());
    EXPECT_EQ(gelesen.wert(), Json::parse(R"({"an":true})"));
}

// Two worker threads; the log is guarded by a mutex because worker commands may log from their own
// thread.
class Register : public ::testing::Test {
protected:
    Warteschleife hauptschleife;
    Arbeiterpool arbeiter{2};
    std::mutex zeilenSperre;
    std::vector<std::string> zeilen;
    Befehlsregister befehle{hauptschleife, arbeiter, [this](std::string_view zeile) {
                                std::lock_guard lock(zeilenSperre);
                                zeilen.emplace_back(zeile);
                            }};

    // Returns an answer only if it was delivered before nachrichtAusfuehren returned; for worker
    // commands it stays empty until the main loop runs.
    std::optional<Antwort> rufen(const char* nachricht) {
        std::optional<Antwort> antwort;
        befehle.nachrichtAusfuehren(Json::parse(nachricht), [&](const Antwort& a) { antwort = a; });
        return antwort;
    }
};

// A main-loop command runs and answers inside nachrichtAusfuehren, on the caller's own thread.
TEST_F(Register, ereignisschleifenBefehlAntwortetSofortAufDemRufendenFaden) {
    std::thread::id faden;
    befehle.eintragen(
        {"hallo", {{"name", Argtyp::Text}}, Faden::Hauptschleife, [&](const Argumente& a) -> Antwort {
             faden = std::this_thread::get_id();
             return Json("Hallo " + a.text("name"));
         }});
    auto antwort = rufen(R"({"befehl":"hallo","argumente":{"name":"Jörg"}})");
    ASSERT_TRUE(antwort && antwort->ok());
    EXPECT_EQ(antwort->wert(), "Hallo Jörg");
    EXPECT_EQ(faden, std::this_thread::get_id());
}

// The answer is set only after the main loop runs the task the worker posted, and the handler ran
// on a different thread.
TEST_F(Register, arbeiterBefehlLaeuftAufEinemArbeiterUndAntwortetUeberDieHauptschleife) {
    std::thread::id faden;
    befehle.eintragen({"langsam", {}, Faden::Arbeiter, [&](const Argumente&) -> Antwort {
                           faden = std::this_thread::get_id();
                           return Fehler{"Drucker reagiert nicht"};
                       }});
    std::optional<Antwort> antwort;
    befehle.nachrichtAusfuehren(Json::parse(R"({"befehl":"langsam","argumente":{}})"),
                                [&](const Antwort& a) { antwort = a; });
    hauptschleife.eineAbarbeiten();  // blocks until the worker has posted its answer
    ASSERT_TRUE(antwort.has_value());
    EXPECT_EQ(antwort->fehler(), "Drucker reagiert nicht");
    EXPECT_NE(faden, std::this_thread::get_id());
}

// Names match only exactly, so "App_Version" is refused like an unknown name; a message without
// "argumente" is still accepted as having none.
TEST_F(Register, unbekannteOderAndersGeschriebeneNamenWerdenNichtAusgefuehrt) {
    int laeufe = 0;
    befehle.eintragen({"app_version", {}, Faden::Hauptschleife, [&](const Argumente&) -> Antwort {
                           ++laeufe;
                           return Json("1.0.0");
                       }});
    for (const char* nachricht :
         {R"({"befehl":"App_Version"})", R"({"befehl":"gibtsnicht","argumente":{}})"}) {
        auto antwort = rufen(nachricht);
        ASSERT_TRUE(antwort.has_value());
        EXPECT_FALSE(antwort->ok()) << nachricht;
    }
    EXPECT_EQ(laeufe, 0);
    auto ohneArgumente = rufen(R"({"befehl":"app_version"})");
    ASSERT_TRUE(ohneArgumente && ohneArgumente->ok());
    EXPECT_EQ(laeufe, 1);
}

// Each message is malformed in one way: not an object, no "befehl" or a non-string one, or
// "argumente" that is not an object.
TEST_F(Register, kaputteNachrichtenBekommenEinenBrueckenfehler) {
    befehle.eintragen(
        {"x", {}, Faden::Hauptschleife, [](const Argumente&) -> Antwort { return Json(nullptr); }});
    for (const char* nachricht : {"null", "[1,2]", R"("x")", "{}", R"({"befehl":5})",
                                  R"({"befehl":"x","argumente":[]})", R"({"befehl":"x","argumente":"a"})"}) {
        auto antwort = rufen(nachricht);
        ASSERT_TRUE(antwort.has_value()) << nachricht;
        EXPECT_FALSE(antwort->ok()) << nachricht;
        EXPECT_FALSE(antwort->fehler().empty());
    }
}

// The bad value is refused before the handler runs, and the error names the argument
// "wiederholungen".
TEST_F(Register, falscherTypFuehrtDenBefehlNichtAus) {
    int laeufe = 0;
    befehle.eintragen({"ton_abspielen",
                       {{"wiederholungen", Argtyp::U64}},
                       Faden::Hauptschleife,
                       [&](const Argumente&) -> Antwort {
                           ++laeufe;
                           return Json(nullptr);
                       }});
    auto antwort = rufen(R"({"befehl":"ton_abspielen","argumente":{"wiederholungen":-1}})");
    ASSERT_TRUE(antwort.has_value());
    EXPECT_NE(antwort->fehler().find("wiederholungen"), std::string::npos);
    EXPECT_EQ(laeufe, 0);
}

// A printer name as CUPS hands it over from a Latin-1 system: "K\xfcche".
const std::string latin1Kueche =
    "K\xfc"
    "che";

// For both threads, the Latin-1 byte is replaced by U+FFFD in object keys, string values and error
// texts; aufrufen takes the name and arguments directly, without a message envelope.
TEST_F(Register, textVonAussenKommtAlsGueltigesUtf8ZurueckWoImmerErSteht) {
    for (Faden faden : {Faden::Hauptschleife, Faden::Arbeiter}) {
        std::string name = faden == Faden::Hauptschleife ? "liste" : "liste_arbeiter";
        befehle.eintragen(
            {name, {}, faden, [](const Argumente&) -> Antwort {
                 return Json::array({Json{{"name", latin1Kueche}, {latin1Kueche, {latin1Kueche}}}});
             }});
        std::optional<Antwort> antwort;
        befehle.aufrufen(name, Json::object(), [&](const Antwort& a) { antwort = a; });
        if (faden == Faden::Arbeiter) hauptschleife.eineAbarbeiten();
        ASSERT_TRUE(antwort && antwort->ok()) << name;
        EXPECT_EQ(antwort->wert().dump(), "[{\"K\uFFFDche\":[\"K\uFFFDche\"],\"name\":\"K\uFFFDche\"}]")
            << "dump() would throw type_error.316 on the raw bytes";
    }
    befehle.eintragen({"fehler", {}, Faden::Hauptschleife, [](const Argumente&) -> Antwort {
                           return Fehler{"Drucker „" + latin1Kueche + "“ ist aus"};
                       }});
    EXPECT_EQ(rufen(R"({"befehl":"fehler"})")->fehler(), "Drucker „K\uFFFDche“ ist aus");
}

// A std::exception's message goes into the log line, any other thrown type is logged as
// "unbekannte Ausnahme", and the caller gets a fixed error text that names the command.
TEST_F(Register, einHandlerDerWirftWirdZurFehlerantwortUndEinerProtokollzeile) {
    befehle.eintragen({"wirft", {}, Faden::Hauptschleife, [](const Argumente&) -> Antwort {
                           throw std::runtime_error("kaputt");
                       }});
    befehle.eintragen({"wirft_arbeiter", {}, Faden::Arbeiter, [](const Argumente&) -> Antwort { throw 42; }});
    auto antwort = rufen(R"({"befehl":"wirft"})");
    ASSERT_TRUE(antwort.has_value());
    EXPECT_EQ(antwort->fehler(), "Interner Fehler bei „wirft“ – bitte erneut versuchen");
    std::optional<Antwort> spaeter;
    befehle.aufrufen("wirft_arbeiter", Json::object(), [&](const Antwort& a) { spaeter = a; });
    hauptschleife.eineAbarbeiten();
    ASSERT_TRUE(spaeter.has_value());
    EXPECT_EQ(spaeter->fehler(), "Interner Fehler bei „wirft_arbeiter“ – bitte erneut versuchen");
    // zeilen may be written from the worker thread, so it is read under the same lock.
    std::lock_guard lock(zeilenSperre);
    EXPECT_EQ(zeilen, (std::vector<std::string>{"Befehl wirft gescheitert: kaputt",
                                                "Befehl wirft_arbeiter gescheitert: unbekannte Ausnahme"}));
}

// A field of exactly hoechsteNachrichtengroesse characters plus the envelope exceeds the limit, so
// the message is refused before parsing and the handler never runs.
TEST_F(Register, riesigeNachrichtenWerdenUngelesenAbgewiesenUndNieZurueckgespiegelt) {
    int laeufe = 0;
    befehle.eintragen(
        {"drucken_netz", {{"host", Argtyp::Text}}, Faden::Hauptschleife, [&](const Argumente&) -> Antwort {
             ++laeufe;
             return Json(nullptr);
         }});
    const std::string riesig(hoechsteNachrichtengroesse, 'a');
    std::optional<Antwort> antwort;
    befehle.textAusfuehren(R"({"befehl":"drucken_netz","argumente":{"host":")" + riesig + R"("}})",
                           [&](const Antwort& a) { antwort = a; });
    ASSERT_TRUE(antwort.has_value());
    EXPECT_EQ(antwort->fehler(), "Ungültiger Aufruf: Nachricht größer als 8 MB");
    EXPECT_EQ(laeufe, 0);

    befehle.textAusfuehren(R"({"befehl":")" + std::string(100000, 'x') + R"("})",
                           [&](const Antwort& a) { antwort = a; });
    // A 100000-character unknown name yields an error under 200 characters, and unparseable text
    // is an error too.
    EXPECT_LT(antwort->fehler().size(), 200U) << "an unknown name comes back as a short excerpt";
    befehle.textAusfuehren("{kein json", [&](const Antwort& a) { antwort = a; });
    EXPECT_FALSE(antwort->ok());
}

}  // namespace
}  // namespace kellvio
