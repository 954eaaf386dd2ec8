#pragma once
// Where a line for the host log goes; callable from any thread.
#include <functional>
#include <string_view>

namespace kellvio {

using Protokoll = std::function<void(std::string_view)>;

}  // namespace kellvio
