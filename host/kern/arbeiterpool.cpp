#include "arbeiterpool.hpp"

#include <system_error>

namespace kellvio {

Arbeiterpool::Arbeiterpool(std::size_t bereit, std::size_t hoechstens) : hoechstens_(hoechstens) {
    std::lock_guard lock(sperre_);
    faeden_.reserve(bereit);
    for (std::size_t i = 0; i < bereit; ++i) fadenStarten();
}

Arbeiterpool::~Arbeiterpool() {
    std::vector<std::thread> faeden;
    {
        std::lock_guard lock(sperre_);
        halt_ = true;
        faeden = std::move(faeden_);
    }
    signal_.notify_all();
    for (auto& faden : faeden) faden.join();
}

// Caller holds sperre_.
void Arbeiterpool::fadenStarten() {
    try {
        faeden_.emplace_back([this] { arbeiten(); });
    } catch (const std::system_error&) {
        // Out of threads: the job waits for one of the running ones instead.
    }
}

void Arbeiterpool::einreihen(std::function<void()> aufgabe) {
    {
        std::lock_guard lock(sperre_);
        aufgaben_.push_back(std::move(aufgabe));
        if (aufgaben_.size() > wartend_ && faeden_.size() < hoechstens_) fadenStarten();
    }
    signal_.notify_one();
}

void Arbeiterpool::arbeiten() {
    while (true) {
        std::function<void()> aufgabe;
        {
            std::unique_lock lock(sperre_);
            ++wartend_;
            signal_.wait(lock, [this] { return halt_ || !aufgaben_.empty(); });
            --wartend_;
            // Jobs still queued at the end run first, as before the pool stopped.
            if (aufgaben_.empty()) return;
            aufgabe = std::move(aufgaben_.front());
            aufgaben_.pop_front();
        }
        aufgabe();
    }
}

}  // namespace kellvio
