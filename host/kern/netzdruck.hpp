#pragma once
// Network receipt printers over raw TCP (usually port 9100): status query with the ESC/POS
// real-time commands, printing and the readiness check. POSIX sockets only.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ergebnis.hpp"

namespace kellvio {

inline constexpr std::chrono::milliseconds kNamensfrist{4000};
inline constexpr std::chrono::milliseconds kVerbindungsfrist{4000};
inline constexpr std::chrono::milliseconds kSendefrist{8000};
inline constexpr std::chrono::milliseconds kEmpfangsfrist{800};
inline constexpr std::size_t kNachlaufBytes = 64;

// Answer to DLE EOT 2 (offline cause). nullopt for no answer, an invalid byte, or no fault.
std::optional<std::string> offlineUrsache(std::optional<std::uint8_t> antwort);
// Answer to DLE EOT 4 (roll paper sensor): true when the paper end is reported.
bool papierEnde(std::optional<std::uint8_t> antwort);

// drucken_netz: decode, connect, ask the printer, send everything, close cleanly.
Status netzDrucken(const std::string& host, std::uint16_t port, std::string_view datenBase64);
Status netzDruckenRoh(const std::string& host, std::uint16_t port, std::span<const std::uint8_t> daten);

// drucker_pruefen_netz: nothing when the printer is ready, the user's text otherwise.
Status netzPruefen(const std::string& host, std::uint16_t port);

}  // namespace kellvio
