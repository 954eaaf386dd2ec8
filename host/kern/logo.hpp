#pragma once
// logo_laden: the restaurant's logo as one ready ESC/POS raster command, Base64 encoded.
// Finished commands stay cached for the life of the process, keyed by address and paper width.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "ergebnis.hpp"
#include "logo_abruf.hpp"

namespace kellvio {

// Only successful results enter; nothing is removed. Looked up and filled under the mutex,
// while downloads and conversion run outside it so one slow server holds up no other logo.
class Logospeicher {
public:
    [[nodiscard]] std::optional<std::string> finden(const std::string& url, std::uint32_t breitePunkte) const;
    void ablegen(const std::string& url, std::uint32_t breitePunkte, std::string befehlBase64);

private:
    mutable std::mutex sperre_;
    std::map<std::pair<std::string, std::uint32_t>, std::string> eintraege_;
};

// The one cache of the running program.
Logospeicher& logoSpeicher();

// Download, decode, scale, dither, pack; the German message on any failure (nothing cached then).
Ergebnis<std::string> logoLaden(const std::string& url, std::uint32_t breitePunkte, Logospeicher& speicher,
                                const Abrufgrenzen& grenzen = {});

}  // namespace kellvio
