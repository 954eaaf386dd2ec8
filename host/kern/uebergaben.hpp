#pragma once
// Documents being handed to a printer, and bookings to the register, right now. A normal quit
// closes the door first, then waits for those in progress, briefly, so that it does not leave a
// job half-sent (a spooler job without its complete document, a receipt torn off mid-way) or a
// booking whose answer never reaches the page (the stored queue would send it a second time).
// Watching a job afterwards is not a hand-over; the spooler keeps the job, and the print queue
// finds it again after the restart.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>

namespace kellvio {

// The answer to a hand-over asked for once the quit has begun. The page keeps the job in its
// stored queue and sends it after the next start.
inline constexpr std::string_view kUebergabeBeimBeenden =
    "kellvio wird gerade beendet – der Auftrag wird nach dem nächsten Start gesendet.";

class Uebergaben {
public:
    // Counts one hand-over for as long as it lives, unless the door was closed already: then it
    // counts nothing and `zugelassen()` is false, and the caller must not start the hand-over.
    class Marke {
    public:
        explicit Marke(Uebergaben& uebergaben);
        ~Marke();
        Marke(const Marke&) = delete;
        Marke& operator=(const Marke&) = delete;

        [[nodiscard]] bool zugelassen() const { return zugelassen_; }

    private:
        Uebergaben& uebergaben_;
        bool zugelassen_ = false;
    };

    // Any thread. From now on no hand-over starts; those under way go on.
    void schliessen();

    // Any thread. True when none is left, false when the time ran out first.
    bool abwarten(std::chrono::milliseconds grenze);

private:
    std::mutex sperre_;
    std::condition_variable fertig_;
    int laufend_ = 0;
    bool geschlossen_ = false;
};

}  // namespace kellvio
