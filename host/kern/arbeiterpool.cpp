#include "arbeiterpool.hpp"

namespace kellvio {

Arbeiterpool::Arbeiterpool(std::size_t faeden) {
    faeden_.reserve(faeden);
    for (std::size_t i = 0; i < faeden; ++i) {
        faeden_.emplace_back([this](const std::stop_token& halt) { arbeiten(halt); });
    }
}

Arbeiterpool::~Arbeiterpool() {
    for (auto& faden : faeden_) faden.request_stop();
    signal_.notify_all();
}

void Arbeiterpool::einreihen(std::function<void()> aufgabe) {
    {
        std::lock_guard lock(sperre_);
        aufgaben_.push_back(std::move(aufgabe));
    }
    signal_.notify_one();
}

void Arbeiterpool::arbeiten(const std::stop_token& halt) {
    while (true) {
        std::function<void()> aufgabe;
        {
            std::unique_lock lock(sperre_);
            if (!signal_.wait(lock, halt, [this] { return !aufgaben_.empty(); })) return;
            aufgabe = std::move(aufgaben_.front());
            aufgaben_.pop_front();
        }
        aufgabe();
    }
}

}  // namespace kellvio
