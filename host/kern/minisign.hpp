#pragma once
// Checks minisign signatures (Ed25519, the prehashed and the legacy form) with libsodium, so an
// update is installed only when the maker's key signed exactly these bytes and this comment.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "ergebnis.hpp"

namespace kellvio {

using Schluesselkennung = std::array<std::uint8_t, 8>;

struct MinisignSchluessel {
    Schluesselkennung kennung{};
    std::array<std::uint8_t, 32> schluessel{};
};

struct MinisignSignatur {
    bool vorgehasht = false;  // "ED": the file's BLAKE2b-512 was signed; "Ed": the file itself
    Schluesselkennung kennung{};
    std::array<std::uint8_t, 64> signatur{};
    std::string vertrauenswuerdig;  // the trusted comment, without its "trusted comment: " prefix
    std::array<std::uint8_t, 64> globaleSignatur{};
};

// A public key file's text (comment line, key line), or that text in Base64 as builds carry it.
Ergebnis<MinisignSchluessel> minisignSchluesselLesen(std::string_view text);

// A signature file's four lines, or that text in Base64 as update manifests carry it.
Ergebnis<MinisignSignatur> minisignSignaturLesen(std::string_view text);

// Key id, the file's signature and the trusted comment's signature must all hold.
Status minisignPruefen(const MinisignSchluessel& schluessel, const MinisignSignatur& signatur,
                       const std::filesystem::path& datei);

}  // namespace kellvio
