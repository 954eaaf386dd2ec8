#pragma once
// The host's few log lines go to standard error, one line each; nothing secret is ever passed here.
#include <string_view>

namespace kellvio {

void protokollZeile(std::string_view zeile);

}  // namespace kellvio
