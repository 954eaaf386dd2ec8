#pragma once
// Text from peers that promise UTF-8 but may not keep the promise.
#include <string>
#include <string_view>

namespace kellvio {

// The bytes as valid UTF-8: every invalid sequence (a stray continuation byte, a truncated or
// overlong sequence, a surrogate, anything above U+10FFFF) becomes one U+FFFD per maximal
// invalid subpart, the way browsers decode.
std::string utf8Bereinigt(std::string_view bytes);

}  // namespace kellvio
