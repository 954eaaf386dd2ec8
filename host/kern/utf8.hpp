#pragma once
// Text from outside (printer names, OS messages, answers of other programs, the page's own
// arguments) is not always valid UTF-8; JSON and the web view need it to be.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kellvio {

// Each byte that does not start a valid UTF-8 sequence becomes U+FFFD; valid text is unchanged.
std::string utf8Bereinigen(std::string_view text);

// UTF-16 length of a UTF-8 text; no value when the text is not valid UTF-8.
std::optional<std::size_t> utf16Laenge(std::string_view text);

// A text for a message: at most `zeichen` characters of it, cut at a character boundary and
// marked with "…" when cut, and always valid UTF-8.
std::string auszug(std::string_view text, std::size_t zeichen = 60);

}  // namespace kellvio
