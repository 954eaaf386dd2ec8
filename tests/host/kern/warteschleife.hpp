#pragma once
// Stands in for the GTK loop in tests: posted tasks wait until the test runs them.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "hauptschleife.hpp"

namespace kellvio {

class Warteschleife final : public Hauptschleife {
public:
    void posten(std::function<void()> aufgabe) override {
        std::lock_guard lock(sperre_);
        aufgaben_.push_back(std::move(aufgabe));
        signal_.notify_all();
    }

    // Blocks until a task was posted, then runs it on the calling thread.
    void eineAbarbeiten() {
        std::unique_lock lock(sperre_);
        signal_.wait(lock, [this] { return !aufgaben_.empty(); });
        auto aufgabe = std::move(aufgaben_.front());
        aufgaben_.pop_front();
        lock.unlock();
        aufgabe();
    }

private:
    std::mutex sperre_;
    std::condition_variable signal_;
    std::deque<std::function<void()>> aufgaben_;
};

}  // namespace kellvio
