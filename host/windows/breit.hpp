#pragma once
// Windows speaks UTF-16, the core UTF-8: the conversions at the border, and the system's own
// words for an error code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kellvio::windows {

// No value when the text is not valid UTF-8: a mangled name must never reach the system.
std::optional<std::wstring> breit(std::string_view text);

// No value when the text holds a lone surrogate; used where the exact text matters.
std::optional<std::string> schmalGenau(std::wstring_view text);

// For display: a lone surrogate becomes U+FFFD.
std::string schmal(std::wstring_view text);

// "The system cannot find the file specified. (0x2)": the system's text in the language of the
// Windows installation, then the code in hexadecimal.
std::string systemfehler(std::uint32_t code);

}  // namespace kellvio::windows
