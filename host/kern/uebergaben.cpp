/*
 * Marke counts hand-overs in progress under the shared mutex. schliessen stops new ones from
 * counting, and abwarten waits for the count to reach zero.
 */
#include "uebergaben.hpp"

namespace kellvio {

Uebergaben::Marke::Marke(Uebergaben& uebergaben) : uebergaben_(uebergaben) {
    std::lock_guard lock(uebergaben_.sperre_);
    if (uebergaben_.geschlossen_) return;
    ++uebergaben_.laufend_;
    zugelassen_ = true;
}

Uebergaben::Marke::~Marke() {
    if (!zugelassen_) return;
    {
        std::lock_guard lock(uebergaben_.sperre_);
        --uebergaben_.laufend_;
    }
    // Each release wakes abwarten, which rechecks the count itself.
    uebergaben_.fertig_.notify_all();
}

void Uebergaben::schliessen() {
    std::lock_guard lock(sperre_);
    geschlossen_ = true;
}

bool Uebergaben::abwarten(std::chrono::milliseconds grenze) {
    std::unique_lock lock(sperre_);
    return fertig_.wait_for(lock, grenze, [this] { return laufend_ == 0; });
}

}  // namespace kellvio
