#pragma once
#include <webkit2/webkit2.h>

namespace kellvio {
class Befehlsregister;
}

namespace kellvio::linux {

// Connects the script message handler "kellvio" of the view to the command registry.
// JS: await window.webkit.messageHandlers.kellvio.postMessage({befehl, argumente})
void brueckeVerbinden(WebKitWebView* ansicht, const Befehlsregister& befehle);

}  // namespace kellvio::linux
