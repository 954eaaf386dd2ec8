#include "neustart.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <linux/close_range.h>
#include <cerrno>
#include <climits>
#include <cstring>

namespace kellvio::linux {

namespace {

void einzelinstanzFreigeben() {
    GApplication* anwendung = g_application_get_default();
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

}  // namespace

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
    return Fehler{std::string("Neustart fehlgeschlagen: ") + std::strerror(errno)};
}

}  // namespace kellvio::linux
