/*
 * Wraps a PulseAudio context that runs on its own threaded main loop. oeffnen builds the loop and
 * context, starts the loop, and blocks until the context is ready, has failed, or has run out of
 * time. Callers hold a Sperre, which locks the loop, around every context call. warten sleeps on
 * the loop's condition until a predicate holds, waking on each state change, on a timer or on
 * wecken. abwarten uses warten for a single operation, and the destructor disconnects under the
 * lock before stopping the loop.
 */
#include "pulse_verbindung.hpp"

#include "version.hpp"

namespace kellvio::linux {

namespace {

void signalisieren(pa_threaded_mainloop* schleife) { pa_threaded_mainloop_signal(schleife, 0); }

struct Wecker {
    pa_threaded_mainloop* schleife = nullptr;
    bool abgelaufen = false;
};

// Example: 1500 ms gives 1500000 µs.
pa_usec_t mikrosekunden(std::chrono::milliseconds dauer) {
    return static_cast<pa_usec_t>(dauer.count()) * 1000;
}

}  // namespace

Ergebnis<std::shared_ptr<PulseVerbindung>> PulseVerbindung::oeffnen(const std::string& server,
                                                                    const char* zweck,
                                                                    std::chrono::milliseconds grenze) {
    std::shared_ptr<PulseVerbindung> v(new PulseVerbindung());
    v->schleife_ = pa_threaded_mainloop_new();
    // Each early return drops v, whose destructor frees whatever was already made, since it checks
    // schleife_ and kontext_ for null.
    if (v->schleife_ == nullptr) return Fehler{"PulseAudio: Ereignisschleife nicht angelegt"};
    pa_proplist* eigenschaften = pa_proplist_new();
    pa_proplist_sets(eigenschaften, PA_PROP_APPLICATION_NAME, produktName);
    pa_proplist_sets(eigenschaften, PA_PROP_APPLICATION_ID, anwendungsId);
    v->kontext_ =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(v->schleife_), zweck, eigenschaften);
    pa_proplist_free(eigenschaften);
    if (v->kontext_ == nullptr) return Fehler{"PulseAudio: Verbindung nicht angelegt"};
    // Every context state change signals the loop, which wakes a thread sleeping in warten.
    pa_context_set_state_callback(
        v->kontext_, [](pa_context*, void* s) { signalisieren(static_cast<pa_threaded_mainloop*>(s)); },
        v->schleife_);
    if (pa_threaded_mainloop_start(v->schleife_) < 0)
        return Fehler{"PulseAudio: Ereignisschleife startet nicht"};

    // The loop thread is running from here on, so the connect and the wait happen under the lock;
    // pa_threaded_mainloop_wait releases the lock while sleeping.
    Sperre sperre(*v);
    // No autospawn: the engine must never start a sound server of its own behind the desktop's back.
    if (pa_context_connect(v->kontext_, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0) {
        return Fehler{pa_strerror(pa_context_errno(v->kontext_))};
    }
    auto entschieden = [&] {
        auto zustand = pa_context_get_state(v->kontext_);
        // Decided means ready or a terminal state; the connecting states keep waiting.
        return zustand == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(zustand);
    };
    if (!v->warten(entschieden, grenze))
        return Fehler{"Zeitüberschreitung beim Verbinden mit dem Sound-Server"};
    if (pa_context_get_state(v->kontext_) != PA_CONTEXT_READY) {
        return Fehler{pa_strerror(pa_context_errno(v->kontext_))};
    }
    return v;
}

PulseVerbindung::~PulseVerbindung() {
    if (schleife_ == nullptr) return;
    if (kontext_ != nullptr) {
        Sperre sperre(*this);
        // The callback is cleared first so the state changes from disconnecting no longer signal
        // the loop.
        pa_context_set_state_callback(kontext_, nullptr, nullptr);
        pa_context_disconnect(kontext_);
        pa_context_unref(kontext_);
        kontext_ = nullptr;
    }
    // Reached only after the Sperre above has unlocked, because the loop must not be stopped while
    // its lock is held.
    pa_threaded_mainloop_stop(schleife_);
    pa_threaded_mainloop_free(schleife_);
}

PulseVerbindung::Sperre::Sperre(PulseVerbindung& verbindung) : schleife_(verbindung.schleife_) {
    pa_threaded_mainloop_lock(schleife_);
}

PulseVerbindung::Sperre::~Sperre() { pa_threaded_mainloop_unlock(schleife_); }

// True only in the ready state; a lost server connection turns this false.
bool PulseVerbindung::intakt() const { return pa_context_get_state(kontext_) == PA_CONTEXT_READY; }

void PulseVerbindung::wecken() const { signalisieren(schleife_); }

// The caller must hold the lock. The loop ends when the predicate holds, the timer fires, or the
// context leaves its good states. Its result is the predicate's, so an operation that completes
// just as the time runs out still counts as done.
bool PulseVerbindung::warten(const std::function<bool()>& fertig, std::chrono::milliseconds grenze) {
    Wecker wecker{schleife_};
    pa_time_event* zeit = pa_context_rttime_new(
        kontext_, pa_rtclock_now() + mikrosekunden(grenze),
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* w) {
            auto* wecker = static_cast<Wecker*>(w);
            wecker->abgelaufen = true;
            signalisieren(wecker->schleife);
        },
        &wecker);
    while (!fertig() && !wecker.abgelaufen && PA_CONTEXT_IS_GOOD(pa_context_get_state(kontext_))) {
        pa_threaded_mainloop_wait(schleife_);
    }
    // The timer is freed before wecker goes out of scope, because its callback points at this
    // stack object.
    if (zeit != nullptr) pa_threaded_mainloop_get_api(schleife_)->time_free(zeit);
    return fertig();
}

bool PulseVerbindung::abwarten(pa_operation* vorgang, std::chrono::milliseconds grenze) {
    if (vorgang == nullptr) return false;
    pa_operation_set_state_callback(
        vorgang, [](pa_operation*, void* s) { signalisieren(static_cast<pa_threaded_mainloop*>(s)); },
        schleife_);
    bool fertig =
        warten([vorgang] { return pa_operation_get_state(vorgang) != PA_OPERATION_RUNNING; }, grenze);
    // A timed-out operation is cancelled before its state is read; only PA_OPERATION_DONE counts
    // as success.
    if (!fertig) pa_operation_cancel(vorgang);
    bool erledigt = pa_operation_get_state(vorgang) == PA_OPERATION_DONE;
    // The callback is cleared before the last reference is dropped.
    pa_operation_set_state_callback(vorgang, nullptr, nullptr);
    pa_operation_unref(vorgang);
    return erledigt;
}

}  // namespace kellvio::linux
