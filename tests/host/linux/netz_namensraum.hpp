#pragma once
// Private network namespaces for tests that must not touch the machine's own network (the
// printer search, name resolution). Each namespace is named after this process and removed with
// its object; leftovers of a crashed run are removed by the next one.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "druck_testhilfe.hpp"

namespace kellvio::test {

inline constexpr std::string_view kNamensraumPraefix = "kvdruck-";

// Namespaces are root's business; without root (or without iproute2) these tests cannot run.
inline bool namensraeumeMoeglich() { return ::geteuid() == 0 && ausfuehren({"ip", "-V"}) == 0; }

// Removes kvdruck-<pid>-* namespaces whose process is gone.
inline void verwaisteNamensraeumeEntfernen() {
    std::error_code fehler;
    for (const auto& eintrag : std::filesystem::directory_iterator("/run/netns", fehler)) {
        std::string name = eintrag.path().filename().string();
        if (!name.starts_with(kNamensraumPraefix)) continue;
        std::string rest = name.substr(kNamensraumPraefix.size());
        pid_t pid = static_cast<pid_t>(std::strtol(rest.c_str(), nullptr, 10));
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            ausfuehren({"ip", "netns", "del", name});
    }
}

class Namensraum {
public:
    explicit Namensraum(const std::string& rolle)
        : name_(std::string(kNamensraumPraefix) + std::to_string(::getpid()) + "-" + rolle) {
        if (ausfuehren({"ip", "netns", "add", name_}) != 0) throw std::runtime_error("ip netns add " + name_);
        ip({"link", "set", "lo", "up"});
    }
    ~Namensraum() { ausfuehren({"ip", "netns", "del", name_}); }
    Namensraum(const Namensraum&) = delete;
    Namensraum& operator=(const Namensraum&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }

    // Runs "ip -n <this> ..." and throws when it fails, so a half-built network never gets searched.
    void ip(std::vector<std::string> argumente) const {
        argumente.insert(argumente.begin(), {"ip", "-n", name_});
        if (ausfuehren(argumente) != 0) {
            std::string zeile;
            for (const auto& teil : argumente) zeile += teil + " ";
            throw std::runtime_error("fehlgeschlagen: " + zeile);
        }
    }

    // Runs aufgabe on a new thread that has entered this namespace and returns its result.
    // Sockets made there stay in the namespace; threads started from there start there too.
    template <class Aufgabe>
    auto darin(Aufgabe aufgabe) const -> decltype(aufgabe()) {
        std::optional<decltype(aufgabe())> ergebnis;
        bool betreten = false;
        std::thread([&] {
            int fd = ::open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
            betreten = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
            if (fd >= 0) ::close(fd);
            if (betreten) ergebnis.emplace(aufgabe());
        }).join();
        if (!betreten) throw std::runtime_error("Namensraum " + name_ + " nicht betreten");
        return std::move(*ergebnis);
    }

private:
    std::string name_;
};

}  // namespace kellvio::test
