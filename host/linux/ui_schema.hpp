#pragma once
#include <webkit2/webkit2.h>

namespace kellvio::linux {

inline constexpr const char* uiStartseite = "kellvio://app/index.html";
inline constexpr const char* uiUrsprung = "kellvio://app/";

// Serves the compiled-in Web UI under kellvio://app/ with the content security policy as a header.
void uiSchemaRegistrieren(WebKitWebContext* kontext);

}  // namespace kellvio::linux
