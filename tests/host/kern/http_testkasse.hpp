#pragma once
// A register stand-in on loopback for the host's HTTP bridge: keeps every request as raw text
// (head and body) and answers with fixed bytes – or stays silent, or sends only the start of its
// answer and then holds the connection open.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kellvio::test {

class HttpTestkasse {
public:
    enum class Art { Antworten, Schweigen, AnfangHalten };

    explicit HttpTestkasse(std::string antwort, Art art = Art::Antworten)
        : antwort_(std::move(antwort)), art_(art) {
        lauscher_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t laenge = sizeof adresse;
        if (lauscher_ < 0 || ::bind(lauscher_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
            ::listen(lauscher_, 16) != 0 ||
            ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0 ||
            ::pipe2(wecker_.data(), O_CLOEXEC) != 0) {
            throw std::runtime_error("HttpTestkasse: Lauscher nicht möglich");
        }
        port_ = ntohs(adresse.sin_port);
        faden_ = std::thread([this] { laufen(); });
    }

    ~HttpTestkasse() {
        (void)!::write(wecker_[1], "x", 1);
        faden_.join();
        for (int fd : gehalten_) ::close(fd);
        ::close(lauscher_);
        ::close(wecker_[0]);
        ::close(wecker_[1]);
    }

    HttpTestkasse(const HttpTestkasse&) = delete;
    HttpTestkasse& operator=(const HttpTestkasse&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] std::string adresse() const { return "127.0.0.1:" + std::to_string(port_); }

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
    bool warten(int fd) const {
        std::array<pollfd, 2> p{{{fd, POLLIN, 0}, {wecker_[0], POLLIN, 0}}};
        return ::poll(p.data(), p.size(), -1) > 0 && (p[1].revents & POLLIN) == 0;
    }

    // The request head and as much body as its Content-Length announces.
    std::string anfrageLesen(int fd) const {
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
            const auto n = ::read(fd, puffer.data(), puffer.size());
            if (n <= 0) return text;
            text.append(puffer.data(), static_cast<std::size_t>(n));
        }
    }

    void laufen() {
        while (warten(lauscher_)) {
            const int fd = ::accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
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
                gehalten_.push_back(fd);
                continue;
            }
            // A client that hangs up early must not take the test process down with SIGPIPE.
            (void)!::send(fd, antwort_.data(), antwort_.size(), MSG_NOSIGNAL);
            if (art_ == Art::AnfangHalten) {
                gehalten_.push_back(fd);
                continue;
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    std::string antwort_;
    Art art_;
    int lauscher_ = -1;
    std::array<int, 2> wecker_{-1, -1};
    std::uint16_t port_ = 0;
    std::vector<int> gehalten_;
    mutable std::mutex sperre_;
    std::vector<std::string> anfragen_;
    int verbindungen_ = 0;
    std::thread faden_;
};

}  // namespace kellvio::test
