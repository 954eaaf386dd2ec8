#pragma once
// Documents being handed to a printer right now. A normal quit waits for them, briefly, so that it
// does not leave a job half-sent: a spooler job without its complete document, or a receipt torn
// off mid-way on a network printer. Watching a job afterwards is not a hand-over; the spooler
// keeps the job, and the print queue finds it again after the restart.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kellvio {

class Uebergaben {
public:
    // Counts one hand-over for as long as it lives.
    class Marke {
    public:
        explicit Marke(Uebergaben& uebergaben);
        ~Marke();
        Marke(const Marke&) = delete;
        Marke& operator=(const Marke&) = delete;

    private:
        Uebergaben& uebergaben_;
    };

    // Any thread. True when none is left, false when the time ran out first.
    bool abwarten(std::chrono::milliseconds grenze);

private:
    std::mutex sperre_;
    std::condition_variable fertig_;
    int laufend_ = 0;
};

}  // namespace kellvio
