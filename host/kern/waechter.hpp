#pragma once
// Watches the Web UI's heartbeats and asks for a reload when they stop for more than 90 s.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kellvio {

class Waechter {
public:
    using Uhr = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds pruefAbstand{15};
    static constexpr std::chrono::seconds zeitgrenze{90};

    explicit Waechter(Uhr uhr = [] { return std::chrono::steady_clock::now(); });
    ~Waechter();
    Waechter(const Waechter&) = delete;
    Waechter& operator=(const Waechter&) = delete;

    void lebenszeichen();

    // One check: returns true when it fired (log line written, heartbeat cleared, reload asked).
    bool pruefen();

    // Starts the thread that calls pruefen() every 15 s. neuLaden must not block (it posts).
    void starten(std::function<void()> neuLaden, std::function<void(const char*)> protokoll);

private:
    Uhr uhr_;
    std::mutex sperre_;
    std::optional<std::chrono::steady_clock::time_point> letztesLebenszeichen_;
    std::function<void()> neuLaden_;
    std::function<void(const char*)> protokoll_;
    std::jthread faden_;
};

}  // namespace kellvio
