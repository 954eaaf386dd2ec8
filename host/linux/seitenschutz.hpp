#pragma once
// Keeps the station on its own page: script in the page (or a compromised Service message that
// reaches it) must not navigate the view elsewhere, open windows or frame foreign content, and a
// web process that ends on its own is replaced at once. Main thread only.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace kellvio::linux {

// True for addresses of the compiled-in Web UI (kellvio://app/...).
bool eigeneSeite(std::string_view adresse);

// Refuses every navigation (main frame or sub-frame) to anything but kellvio://app/ and every
// new window; loads `startseite` again after a crash of the web process, with a growing pause
// while it keeps crashing.
void seitenschutzEinrichten(WebKitWebView* ansicht, const std::string& startseite);

}  // namespace kellvio::linux
