#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding) as the Web UI sends document bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kellvio {

// Strict: only the standard alphabet, a length that is a multiple of four, padding only at the
// end and unused bits zero. Anything else (whitespace, URL-safe letters, missing "=") is refused,
// so that a damaged document never reaches a printer half-decoded.
std::optional<std::vector<std::uint8_t>> base64Dekodieren(std::string_view text);

}  // namespace kellvio

namespace kellvio {

// Standard alphabet, padded with "=": the form the Web UI reads back with atob.
std::string base64Kodieren(std::span<const std::uint8_t> bytes);

}  // namespace kellvio
