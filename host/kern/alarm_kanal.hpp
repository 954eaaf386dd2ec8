#pragma once
// An unbounded first-in first-out channel between threads. Closing it lets the receiver drain
// what is queued and then tells it so; a sender after closing has its message dropped.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <variant>

namespace kellvio {

struct Zeitablauf {};
struct Geschlossen {};

template <class T>
class Kanal {
public:
    using Empfang = std::variant<T, Zeitablauf, Geschlossen>;

    // Any thread. Returns false when the channel is closed and the message was dropped.
    bool senden(T nachricht) {
        {
            std::lock_guard lock(sperre_);
            if (geschlossen_) return false;
            schlange_.push_back(std::move(nachricht));
        }
        signal_.notify_one();
        return true;
    }

    // Receiving thread only. Waits at most `hoechstens` for the next message.
    Empfang empfangen(std::chrono::steady_clock::duration hoechstens) {
        std::unique_lock lock(sperre_);
        if (!signal_.wait_for(lock, hoechstens, [this] { return !schlange_.empty() || geschlossen_; })) {
            return Zeitablauf{};
        }
        if (schlange_.empty()) return Geschlossen{};
        T nachricht = std::move(schlange_.front());
        schlange_.pop_front();
        return nachricht;
    }

    void schliessen() {
        {
            std::lock_guard lock(sperre_);
            geschlossen_ = true;
        }
        signal_.notify_all();
    }

private:
    std::mutex sperre_;
    std::condition_variable signal_;
    std::deque<T> schlange_;
    bool geschlossen_ = false;
};

}  // namespace kellvio
