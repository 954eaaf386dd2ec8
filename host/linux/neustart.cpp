/*
 * Replaces the running program with a new image in the same process and adopts the children the
 * old image left behind. neuStarten first releases the single-instance bus name, then marks every
 * descriptor above standard error close-on-exec, then calls execv. kinderDesAltenProgrammsAbholen
 * scans /proc for processes whose parent is this pid and gives each one a GLib child watch.
 */
#include "neustart.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <linux/close_range.h>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kellvio::linux {

namespace {

void einzelinstanzFreigeben() {
    GApplication* anwendung = g_application_get_default();
    // Only a registered application that is not NON_UNIQUE owns a bus name; otherwise there is
    // nothing to release. The call below waits up to 2000 ms and its answer is discarded.
    if (anwendung == nullptr || !g_application_get_is_registered(anwendung)) return;
    if ((g_application_get_flags(anwendung) & G_APPLICATION_NON_UNIQUE) != 0) return;
    GDBusConnection* bus = g_application_get_dbus_connection(anwendung);
    if (bus == nullptr) return;
    GVariant* antwort = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", g_application_get_application_id(anwendung)), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (antwort != nullptr) g_variant_unref(antwort);
}

// The parent's pid from /proc/<pid>/stat; the command name before it may hold blanks and ")".
pid_t elternteil(const std::filesystem::path& stat) {
    std::ifstream datei(stat);
    const std::string text{std::istreambuf_iterator<char>(datei), std::istreambuf_iterator<char>()};
    const auto klammer = text.rfind(')');
    // Example: for "123 (a b) S 45 …" the last ")" is found, and four characters further on "45"
    // begins. A missing or too-short file gives -1.
    if (klammer == std::string::npos || klammer + 4 >= text.size()) return -1;
    const char* anfang = text.data() + klammer + 4;  // ") S " precedes the parent's pid
    pid_t pid = -1;
    // A failed parse leaves pid at -1, which never matches a real parent.
    std::from_chars(anfang, text.data() + text.size(), pid);
    return pid;
}

}  // namespace

int kinderDesAltenProgrammsAbholen() {
    const pid_t selbst = ::getpid();
    int anzahl = 0;
    std::error_code fehler;
    for (std::filesystem::directory_iterator eintrag("/proc", fehler), ende; !fehler && eintrag != ende;
         eintrag.increment(fehler)) {
        const std::string name = eintrag->path().filename().string();
        pid_t pid = 0;
        // Entries whose names do not start with a number, such as "self", are skipped, and so is
        // this process itself.
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc() || pid == selbst)
            continue;
        if (elternteil(eintrag->path() / "stat") != selbst) continue;
        g_child_watch_add(
            pid, [](GPid kind, gint /*status*/, gpointer) { g_spawn_close_pid(kind); }, nullptr);
        ++anzahl;
    }
    return anzahl;
}

Status neuStarten(const std::filesystem::path& programm, const std::vector<std::string>& argumente) {
    std::vector<char*> liste;
    liste.reserve(argumente.size() + 1);
    for (const auto& a : argumente) liste.push_back(const_cast<char*>(a.c_str()));
    liste.push_back(nullptr);

    einzelinstanzFreigeben();
    // Sockets to the web process, the bus and the sound server must close with the old image,
    // or the helpers they lead to would live on beside the new program.
    ::close_range(3, UINT_MAX, CLOSE_RANGE_CLOEXEC);
    ::execv(programm.c_str(), liste.data());
    // Reached only when execv failed; errno holds its reason.
    return Fehler{std::string("Neustart fehlgeschlagen: ") + std::strerror(errno)};
}

}  // namespace kellvio::linux
