#pragma once
// Network receipt printers over raw TCP (usually port 9100): status query with the ESC/POS
// real-time commands, printing and the readiness check, over the core's sockets (netz_sockel.hpp).
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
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

// The printers (host:port) that have answered a status query since the program started. Some
// models never answer and still print, so silence alone counts as ready; but a printer that did
// answer and now says nothing to either question has hung, and a receipt sent into its buffer
// would be lost while the station reported it printed. Any thread.
class Statusgedaechtnis {
public:
    void geantwortet(const std::string& adresse);
    [[nodiscard]] bool hatGeantwortet(const std::string& adresse);

private:
    std::mutex sperre_;
    std::set<std::string> adressen_;
};

// drucken_netz: decode, connect, ask the printer, send everything, close cleanly. With a memory,
// a printer known to answer that falls silent gets nothing and fails as not responding.
Status netzDrucken(const std::string& host, std::uint16_t port, std::string_view datenBase64,
                   Statusgedaechtnis* gedaechtnis = nullptr);
Status netzDruckenRoh(const std::string& host, std::uint16_t port, std::span<const std::uint8_t> daten,
                      Statusgedaechtnis* gedaechtnis = nullptr);

// drucker_pruefen_netz: nothing when the printer is ready, the user's text otherwise.
Status netzPruefen(const std::string& host, std::uint16_t port, Statusgedaechtnis* gedaechtnis = nullptr);

}  // namespace kellvio
