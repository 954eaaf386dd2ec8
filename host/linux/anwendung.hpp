#pragma once
// The GTK application: single instance, start hook, window, tray, watchdog, quit.
namespace kellvio::linux {

// Runs the program; returns the process exit code.
int anwendungAusfuehren(int argc, char** argv);

}  // namespace kellvio::linux
