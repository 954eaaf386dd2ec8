#include "uebergaben.hpp"

namespace kellvio {

Uebergaben::Marke::Marke(Uebergaben& uebergaben) : uebergaben_(uebergaben) {
    std::lock_guard lock(uebergaben_.sperre_);
    ++uebergaben_.laufend_;
}

Uebergaben::Marke::~Marke() {
    {
        std::lock_guard lock(uebergaben_.sperre_);
        --uebergaben_.laufend_;
    }
    uebergaben_.fertig_.notify_all();
}

bool Uebergaben::abwarten(std::chrono::milliseconds grenze) {
    std::unique_lock lock(sperre_);
    return fertig_.wait_for(lock, grenze, [this] { return laufend_ == 0; });
}

}  // namespace kellvio
