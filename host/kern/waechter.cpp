/*
 * Runs a background check on heartbeats. lebenszeichen stores the time under sperre_, and the
 * thread started by starten wakes every pruefAbstand to call pruefen. pruefen fires when the last
 * heartbeat is more than zeitgrenze old. Firing clears the heartbeat, so it fires once and then
 * waits for the next one; before the first heartbeat it never fires.
 */
#include "waechter.hpp"

#include <stop_token>

namespace kellvio {

Waechter::Waechter(Uhr uhr) : uhr_(std::move(uhr)) {}

Waechter::~Waechter() {
    faden_.request_stop();
    if (faden_.joinable()) faden_.join();
}

void Waechter::lebenszeichen() {
    auto jetzt = uhr_();
    std::lock_guard lock(sperre_);
    letztesLebenszeichen_ = jetzt;
}

bool Waechter::pruefen() {
    std::optional<std::chrono::steady_clock::time_point> letztes;
    {
        std::lock_guard lock(sperre_);
        letztes = letztesLebenszeichen_;
    }
    if (!letztes || uhr_() - *letztes <= zeitgrenze) return false;
    if (protokoll_) protokoll_("Oberfläche reagiert nicht – wird neu geladen");
    {
        std::lock_guard lock(sperre_);
        letztesLebenszeichen_.reset();
    }
    if (neuLaden_) neuLaden_();
    return true;
}

void Waechter::starten(std::function<void()> neuLaden, std::function<void(const char*)> protokoll) {
    neuLaden_ = std::move(neuLaden);
    protokoll_ = std::move(protokoll);
    faden_ = std::jthread([this](const std::stop_token& halt) {
        std::mutex warteSperre;
        std::condition_variable_any wecker;
        while (!halt.stop_requested()) {
            std::unique_lock lock(warteSperre);
            // Sleeps the check interval; a stop request wakes it early so the process can end.
            if (wecker.wait_for(lock, halt, pruefAbstand, [] { return false; })) return;
            // wait_for returns the predicate's false even when a stop is requested, so this check
            // is what ends the thread.
            if (halt.stop_requested()) return;
            lock.unlock();
            pruefen();
        }
    });
}

}  // namespace kellvio
