#pragma once
// A register stand-in on loopback for the host's HTTP bridge: keeps every request as raw text
// (head and body) and answers with fixed bytes – or stays silent, or sends only the start of its
// answer and then holds the connection open.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_sockel.hpp"

namespace kellvio::test {

class HttpTestkasse {
public:
    enum class Art { Antworten, Schweigen, AnfangHalten };

    explicit HttpTestkasse(std::string antwort, Art art = Art::Antworten)
        : antwort_(std::move(antwort)), art_(art) {
        faden_ = std::thread([this] { laufen(); });
    }

    ~HttpTestkasse() {
        wecker_.wecken();
        faden_.join();
    }

    HttpTestkasse(const HttpTestkasse&) = delete;
    HttpTestkasse& operator=(const HttpTestkasse&) = delete;

    [[nodiscard]] std::uint16_t port() const { return lauscher_.port(); }
    [[nodiscard]] std::string adresse() const { return "127.0.0.1:" + std::to_string(lauscher_.port()); }

    [[nodiscard]] std::vector<std::string> anfragen() const {
        std::lock_guard lock(sperre_);
        return anfragen_;
    }
    [[nodiscard]] int verbindungen() const {
        std::lock_guard lock(sperre_);
        return verbindungen_;
    }

private:
    // Waits for data on fd or the wake-up; false once the stand-in is being torn down.
    bool warten(SockelGriff fd) const {
        std::array<pollfd, 2> p{{{fd, POLLIN, 0}, {wecker_.fd(), POLLIN, 0}}};
        return pollen(p.data(), p.size(), -1) > 0 && (p[1].revents & POLLIN) == 0;
    }

    // The request head and as much body as its Content-Length announces.
    std::string anfrageLesen(SockelGriff fd) const {
        std::string text;
        std::array<char, 4096> puffer{};
        for (;;) {
            const auto kopfEnde = text.find("\r\n\r\n");
            if (kopfEnde != std::string::npos) {
                std::size_t laenge = 0;
                const auto pos = text.find("Content-Length: ");
                if (pos != std::string::npos && pos < kopfEnde)
                    laenge = std::strtoul(text.c_str() + pos + 16, nullptr, 10);
                if (text.size() >= kopfEnde + 4 + laenge) return text;
            }
            if (!warten(fd)) return text;
            const auto n = rohEmpfangen(fd, puffer.data(), puffer.size());
            if (n <= 0) return text;
            text.append(puffer.data(), static_cast<std::size_t>(n));
        }
    }

    void laufen() {
        while (warten(lauscher_.fd())) {
            Sockel sockel = test::annehmen(lauscher_.fd());
            if (!sockel) continue;
            const SockelGriff fd = sockel.fd();
            {
                std::lock_guard lock(sperre_);
                ++verbindungen_;
            }
            std::string anfrage = anfrageLesen(fd);
            {
                std::lock_guard lock(sperre_);
                anfragen_.push_back(std::move(anfrage));
            }
            if (art_ == Art::Schweigen) {
                gehalten_.push_back(std::move(sockel));
                continue;
            }
            // A client that hangs up early must not take the test process down with SIGPIPE.
            rohSenden(fd, antwort_.data(), antwort_.size());
            if (art_ == Art::AnfangHalten) {
                gehalten_.push_back(std::move(sockel));
                continue;
            }
            sendeseiteSchliessen(fd);
        }
    }

    std::string antwort_;
    Art art_;
    Lauscher lauscher_;
    Wecker wecker_;
    std::vector<Sockel> gehalten_;
    mutable std::mutex sperre_;
    std::vector<std::string> anfragen_;
    int verbindungen_ = 0;
    std::thread faden_;
};

}  // namespace kellvio::test
