/*
 * Parses minisign key and signature files and checks a downloaded file against them with
 * libsodium's Ed25519. Both readers pass the text through klartext, which accepts the raw file or
 * its Base64 form, then split it into lines and decode the fixed-size Base64 lines.
 * minisignPruefen checks the key id, then the signature over the file or its BLAKE2b-512 hash, and
 * last the global signature over that signature plus the trusted comment. The first step that
 * fails decides the error text.
 */
#include "minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

#include "base64.hpp"

namespace kellvio {

namespace {

constexpr std::string_view unvertraut = "untrusted comment:";
constexpr std::string_view vertraut = "trusted comment: ";
const std::string ungueltig = "Die Signatur des Updates ist unlesbar";

// Splits on '\n' and drops one trailing '\r' from each line, so CRLF files read the same. A final
// newline adds no empty entry, but blank lines in between stay as empty ones.
std::vector<std::string_view> zeilen(std::string_view text) {
    std::vector<std::string_view> ergebnis;
    while (!text.empty()) {
        auto ende = text.find('\n');
        auto zeile = text.substr(0, ende);
        if (zeile.ends_with('\r')) zeile.remove_suffix(1);
        ergebnis.push_back(zeile);
        if (ende == std::string_view::npos) break;
        text.remove_prefix(ende + 1);
    }
    return ergebnis;
}

// Builds and manifests carry the whole file in Base64; a file's own text starts with its comment.
std::optional<std::string> klartext(std::string_view text) {
    // Raw text is recognised by its leading untrusted-comment marker. Anything else has its line
    // breaks and spaces removed, is read as Base64, and must decode to text that starts with that
    // marker.
    if (text.starts_with(unvertraut)) return std::string(text);
    std::string ohneRand(text);
    std::erase_if(ohneRand, [](char c) { return c == '\n' || c == '\r' || c == ' '; });
    auto bytes = base64Dekodieren(ohneRand);
    if (!bytes) return std::nullopt;
    std::string dekodiert(bytes->begin(), bytes->end());
    if (!dekodiert.starts_with(unvertraut)) return std::nullopt;
    return dekodiert;
}

// Copies N bytes from offset ab without a bounds check; the readers first check the decoded length
// so that ab + N fits.
template <std::size_t N>
void kopieren(const std::vector<std::uint8_t>& quelle, std::size_t ab, std::array<std::uint8_t, N>& ziel) {
    std::copy_n(quelle.begin() + static_cast<std::ptrdiff_t>(ab), N, ziel.begin());
}

bool sodiumBereit() {
    static const bool bereit = sodium_init() >= 0;
    return bereit;
}

// Reads the whole file at once, since the 'Ed' form signs the raw bytes. A read error after
// opening also gives nullopt.
std::optional<std::vector<std::uint8_t>> dateiLesen(const std::filesystem::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    if (!ein) return std::nullopt;
    std::vector<std::uint8_t> inhalt((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
    if (ein.bad()) return std::nullopt;
    return inhalt;
}

// BLAKE2b-512 over the file, read in pieces so a large artefact never sits in memory whole.
std::optional<std::array<std::uint8_t, crypto_generichash_BYTES_MAX>> dateiHash(
    const std::filesystem::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    if (!ein) return std::nullopt;
    crypto_generichash_state zustand;
    crypto_generichash_init(&zustand, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> puffer(1 << 16);
    // Each pass hashes only gcount() bytes, so the last, shorter piece is counted exactly; the
    // loop stops once a read reaches end of file.
    while (ein) {
        ein.read(puffer.data(), static_cast<std::streamsize>(puffer.size()));
        crypto_generichash_update(&zustand, reinterpret_cast<const unsigned char*>(puffer.data()),
                                  static_cast<unsigned long long>(ein.gcount()));
    }
    if (ein.bad()) return std::nullopt;
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&zustand, hash.data(), hash.size());
    return hash;
}

bool gueltig(const std::array<std::uint8_t, 64>& signatur, const std::uint8_t* nachricht, std::size_t laenge,
             const MinisignSchluessel& schluessel) {
    return crypto_sign_verify_detached(signatur.data(), nachricht, laenge, schluessel.schluessel.data()) == 0;
}

}  // namespace

Ergebnis<MinisignSchluessel> minisignSchluesselLesen(std::string_view text) {
    const std::string fehler = "Der öffentliche Update-Schlüssel dieses Builds ist unlesbar";
    auto datei = klartext(text);
    if (!datei) return Fehler{fehler};
    auto z = zeilen(*datei);
    if (z.size() < 2) return Fehler{fehler};
    auto bytes = base64Dekodieren(z[1]);
    // A key line decodes to 42 bytes: the tag 'Ed', an 8-byte key id at offset 2 and the 32-byte
    // key at offset 10.
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return Fehler{fehler};
    MinisignSchluessel schluessel;
    kopieren(*bytes, 2, schluessel.kennung);
    kopieren(*bytes, 10, schluessel.schluessel);
    return schluessel;
}

Ergebnis<MinisignSignatur> minisignSignaturLesen(std::string_view text) {
    auto datei = klartext(text);
    if (!datei) return Fehler{ungueltig};
    auto z = zeilen(*datei);
    if (z.size() < 4 || !z[2].starts_with(vertraut)) return Fehler{ungueltig};
    auto bytes = base64Dekodieren(z[1]);
    auto global = base64Dekodieren(z[3]);
    // The signature line holds 74 bytes: 'E', a form byte, an 8-byte key id and a 64-byte
    // signature. The global signature is a bare 64 bytes.
    if (!bytes || bytes->size() != 74 || !global || global->size() != 64 || (*bytes)[0] != 'E') {
        return Fehler{ungueltig};
    }
    MinisignSignatur signatur;
    if ((*bytes)[1] == 'D') {
        signatur.vorgehasht = true;
    } else if ((*bytes)[1] != 'd') {
        return Fehler{ungueltig};
    }
    kopieren(*bytes, 2, signatur.kennung);
    kopieren(*bytes, 10, signatur.signatur);
    signatur.vertrauenswuerdig = std::string(z[2].substr(vertraut.size()));
    kopieren(*global, 0, signatur.globaleSignatur);
    return signatur;
}

Status minisignPruefen(const MinisignSchluessel& schluessel, const MinisignSignatur& signatur,
                       const std::filesystem::path& datei) {
    if (!sodiumBereit()) return Fehler{"Die Signaturprüfung ist nicht verfügbar"};
    // The ids are compared before any file is read, so a signature made with another key fails
    // without hashing the download.
    if (signatur.kennung != schluessel.kennung)
        return Fehler{"Das Update ist mit einem fremden Schlüssel signiert"};
    const std::string lesefehler = "Die heruntergeladene Datei ist nicht lesbar";
    bool dateiGueltig = false;
    if (signatur.vorgehasht) {
        auto hash = dateiHash(datei);
        if (!hash) return Fehler{lesefehler};
        dateiGueltig = gueltig(signatur.signatur, hash->data(), hash->size(), schluessel);
    } else {
        auto inhalt = dateiLesen(datei);
        if (!inhalt) return Fehler{lesefehler};
        dateiGueltig = gueltig(signatur.signatur, inhalt->data(), inhalt->size(), schluessel);
    }
    if (!dateiGueltig) return Fehler{"Die Signatur des Updates ist ungültig"};
    // The trusted comment is signed together with the file's signature, so it cannot be swapped.
    std::vector<std::uint8_t> global(signatur.signatur.begin(), signatur.signatur.end());
    // The signed message is the 64 signature bytes followed by the comment without its prefix; a
    // 10-byte comment gives 74 bytes.
    global.insert(global.end(), signatur.vertrauenswuerdig.begin(), signatur.vertrauenswuerdig.end());
    if (!gueltig(signatur.globaleSignatur, global.data(), global.size(), schluessel)) {
        return Fehler{"Der signierte Kommentar des Updates ist ungültig"};
    }
    return erfolg();
}

}  // namespace kellvio
