#pragma once
// A socket descriptor that is closed exactly once, whatever path a caller takes out.
#include <chrono>
#include <cstdint>
#include <optional>

struct sockaddr;

namespace kellvio {

class Sockel {
public:
    Sockel() = default;
    explicit Sockel(int fd) : fd_(fd) {}
    ~Sockel();
    Sockel(Sockel&& anderer) noexcept : fd_(anderer.fd_) { anderer.fd_ = -1; }
    Sockel& operator=(Sockel&& anderer) noexcept;
    Sockel(const Sockel&) = delete;
    Sockel& operator=(const Sockel&) = delete;

    [[nodiscard]] int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Opens a TCP connection with a time limit. Returns a blocking socket, or an empty one.
Sockel tcpVerbinden(const sockaddr* ziel, unsigned laenge, std::chrono::milliseconds frist);

}  // namespace kellvio
