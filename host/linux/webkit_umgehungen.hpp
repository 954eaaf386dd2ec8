#pragma once
// Workarounds for WebKitGTK behaviour, in one place, each with the condition under which it goes.
#include <webkit2/webkit2.h>

namespace kellvio::linux::umgehung {

// A hidden page's 1-s timers otherwise fire every 2 s; heartbeats, the Service connection and the
// alarm check all run while the window sits in the tray.
// Can go when WebKitGTK offers a stable setting (not an experimental feature flag) for it.
void zeitgeberDrosselungAusschalten(WebKitSettings* einstellungen);

// A plain reload waits for the page's hanging script forever, so the web process is ended first.
// Can go when webkit_web_view_reload() also recovers a page whose script never returns.
void haengendeSeiteNeuLaden(WebKitWebView* ansicht, const char* adresse);

}  // namespace kellvio::linux::umgehung
