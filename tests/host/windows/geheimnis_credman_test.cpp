// The secret store against the Credential Manager of the Windows user running the tests (under
// Wine: the throwaway prefix's), through the commands' logic where the limits live.
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstring>

#include "geheimnis_credman.hpp"

namespace kellvio::windows {
namespace {

// Names of this process only, so a run never touches the station's real secrets.
std::string eigenerName(const char* was) {
    return std::string("test-") + std::to_string(GetCurrentProcessId()) + "-" + was;
}

std::optional<std::string> gelesen(CredmanSpeicher& speicher, const std::string& name) {
    auto antwort = speicher.lesen(name);
    EXPECT_TRUE(antwort.ok()) << (antwort.ok() ? "" : antwort.fehler());
    return antwort.ok() ? antwort.wert() : std::nullopt;
}

struct Rohzugang {
    std::wstring ziel;
    DWORD typ = 0;
    std::wstring benutzer;
    std::vector<BYTE> blob;
    DWORD dauer = 0;
};

// The credential exactly as Windows keeps it, read past the adapter.
std::optional<Rohzugang> roh(const std::wstring& ziel) {
    CREDENTIALW* eintrag = nullptr;
    if (!CredReadW(ziel.c_str(), CRED_TYPE_GENERIC, 0, &eintrag)) return std::nullopt;
    Rohzugang r{
        eintrag->TargetName, eintrag->Type, eintrag->UserName != nullptr ? eintrag->UserName : L"",
        std::vector<BYTE>(eintrag->CredentialBlob, eintrag->CredentialBlob + eintrag->CredentialBlobSize),
        eintrag->Persist};
    CredFree(eintrag);
    return r;
}

std::wstring alsBreit(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

TEST(GeheimnisInDerAnmeldeinformationsverwaltung, umlauteUndLeererTextKommenUnveraendertZurueck) {
    CredmanSpeicher speicher;
    auto name = eigenerName("geraeteschluessel");
    const std::string wert = "Schlüssel-ÄÖÜäöüß-€-😀";
    ASSERT_TRUE(speicher.schreiben(name, wert).ok());
    EXPECT_EQ(gelesen(speicher, name), wert);

    // As the Credential Manager lists it: a generic credential "{name}.kellvio" for the user
    // {name}, the value in UTF-16LE without a terminating zero, kept across log-ons.
    auto eintrag = roh(alsBreit(name) + L".kellvio");
    ASSERT_TRUE(eintrag);
    EXPECT_EQ(eintrag->typ, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(eintrag->benutzer, alsBreit(name));
    EXPECT_EQ(eintrag->dauer, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
    const std::u16string erwartet = u"Schlüssel-ÄÖÜäöüß-€-😀";
    ASSERT_EQ(eintrag->blob.size(), erwartet.size() * 2);
    for (std::size_t i = 0; i < erwartet.size(); ++i) {
        EXPECT_EQ(eintrag->blob[2 * i], erwartet[i] & 0xFF) << i;
        EXPECT_EQ(eintrag->blob[2 * i + 1], erwartet[i] >> 8) << i;
    }

    ASSERT_TRUE(speicher.schreiben(name, "").ok());
    EXPECT_EQ(gelesen(speicher, name), std::optional<std::string>("")) << "empty text, not null";
    ASSERT_TRUE(speicher.entfernen(name).ok());
    EXPECT_EQ(gelesen(speicher, name), std::nullopt);
    EXPECT_FALSE(roh(alsBreit(name) + L".kellvio"));
}

TEST(GeheimnisInDerAnmeldeinformationsverwaltung, nieGeschriebenIstNullUndEntfernenEinesFehlendenGelingt) {
    CredmanSpeicher speicher;
    auto name = eigenerName("nie");
    EXPECT_EQ(gelesen(speicher, name), std::nullopt);
    EXPECT_TRUE(speicher.entfernen(name).ok());
    EXPECT_EQ(geheimnisLesen(speicher, name).wert(), Json(nullptr));
    EXPECT_EQ(geheimnisSchreiben(speicher, name, std::nullopt).wert(), Json(nullptr));
}

// 2,560 bytes is Windows' limit for a generic credential's blob. Wine stores longer ones, so the
// adapter refuses them itself: neither way may anything be stored.
TEST(GeheimnisInDerAnmeldeinformationsverwaltung, hoechstens1280ZeichenUndDarueberWirdNichtsGespeichert) {
    CredmanSpeicher speicher;
    auto name = eigenerName("lang");
    const std::string grenze = std::string(1278, 'x') + "😀";  // the emoji takes two UTF-16 units
    auto geschrieben = geheimnisSchreiben(speicher, name, grenze);
    ASSERT_TRUE(geschrieben.ok()) << geschrieben.fehler();
    EXPECT_EQ(gelesen(speicher, name), grenze);

    const std::string zuLang = std::string(1279, 'y') + "😀";
    auto befehl = geheimnisSchreiben(speicher, name, zuLang);
    ASSERT_FALSE(befehl.ok());
    EXPECT_EQ(befehl.fehler(), "Das Geheimnis ist zu lang (höchstens 1280 Zeichen) – nichts gespeichert");
    auto direkt = speicher.schreiben(name, zuLang);
    ASSERT_FALSE(direkt.ok());
    EXPECT_EQ(direkt.fehler(), "Das Geheimnis ist zu lang (höchstens 1280 Zeichen) – nichts gespeichert");
    EXPECT_EQ(gelesen(speicher, name), grenze) << "the stored value stays as it was";
    EXPECT_TRUE(speicher.entfernen(name).ok());
}

// Another program may have written the credential; what is not UTF-16 is refused, not guessed.
TEST(GeheimnisInDerAnmeldeinformationsverwaltung, einBlobDerKeinUtf16IstIstEinFehler) {
    CredmanSpeicher speicher;
    auto name = eigenerName("fremd");
    std::wstring ziel = alsBreit(name) + L".kellvio";
    std::wstring benutzer = alsBreit(name);
    for (std::vector<BYTE> blob : {std::vector<BYTE>{'a', 0, 'b'}, std::vector<BYTE>{0x00, 0xD8, 'a', 0}}) {
        CREDENTIALW eintrag{};
        eintrag.Type = CRED_TYPE_GENERIC;
        eintrag.TargetName = ziel.data();
        eintrag.UserName = benutzer.data();
        eintrag.CredentialBlobSize = static_cast<DWORD>(blob.size());
        eintrag.CredentialBlob = blob.data();
        eintrag.Persist = CRED_PERSIST_ENTERPRISE;
        ASSERT_TRUE(CredWriteW(&eintrag, 0));
        auto antwort = geheimnisLesen(speicher, name);
        ASSERT_FALSE(antwort.ok()) << blob.size();
        EXPECT_EQ(antwort.fehler(), "Das gespeicherte Geheimnis ist kein gültiger Text");
    }
    EXPECT_TRUE(speicher.entfernen(name).ok());
}

}  // namespace
}  // namespace kellvio::windows
