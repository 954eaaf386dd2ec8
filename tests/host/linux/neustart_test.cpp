// The restart in a child process on the test environment's session bus: the single-instance name
// is free when the new program image starts, and it gets the original arguments.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "neustart.hpp"

namespace kellvio::linux {
namespace {

// Runs `was` in a child that holds the name `id` as the program does; returns its exit code.
int imKind(const std::string& id, void (*was)(const std::string&)) {
    pid_t kind = fork();
    if (kind == 0) {
        GApplication* anwendung = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
        if (g_application_register(anwendung, nullptr, nullptr) == FALSE) _exit(20);
        was(id);
        _exit(21);
    }
    int status = 0;
    waitpid(kind, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Neustart, derNeueProzessFindetDenNamenFreiUndBekommtDieArgumente) {
    std::string id = "de.kellvio.test.neustart" + std::to_string(getpid());
    int code = imKind(id, [](const std::string& name) {
        // The new image: exit 0 only when nobody owns the name and the argument arrived unchanged.
        std::string pruefung =
            "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
            "--method org.freedesktop.DBus.NameHasOwner " +
            name + " | grep -q false && test \"$1\" = \"mit Leerzeichen\"";
        auto ergebnis = neuStarten("/bin/sh", {"sh", "-c", pruefung, "sh", "mit Leerzeichen"});
        _exit(ergebnis.ok() ? 22 : 23);
    });
    EXPECT_EQ(code, 0);
}

TEST(Neustart, einFehlendesProgrammIstEinFehlerMitText) {
    std::string id = "de.kellvio.test.neustartfehlt" + std::to_string(getpid());
    int code = imKind(id, [](const std::string&) {
        auto ergebnis = neuStarten("/nicht/vorhanden/kellvio", {"kellvio"});
        bool text = !ergebnis.ok() && ergebnis.fehler().starts_with("Neustart fehlgeschlagen: ");
        _exit(text ? 0 : 1);
    });
    EXPECT_EQ(code, 0);
}

TEST(Neustart, kinderDesErsetztenProgrammsWerdenAbgeholtStattZombiesZuBleiben) {
    // In a child, so the test program's own children stay out of it: a grandchild that has ended
    // and that no code of this image spawned, as the web process is after an exec.
    pid_t kind = fork();
    if (kind == 0) {
        pid_t enkel = fork();
        if (enkel == 0) _exit(0);
        const std::string stat = "/proc/" + std::to_string(enkel) + "/stat";
        if (kinderDesAltenProgrammsAbholen() != 1) _exit(1);
        while (access(stat.c_str(), F_OK) == 0) g_main_context_iteration(nullptr, TRUE);
        _exit(0);
    }
    int status = 0;
    waitpid(kind, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace kellvio::linux
