/*
 * Runs one background thread that polls a wake-up handle, the listening socket and every open
 * connection. Each accepted connection gets a Sitzung appended to sitzungen_. Its bytes pass
 * through byteVerarbeiten, which answers DLE EOT n queries (0x10 0x04 n) until a byte arrives that
 * cannot start one, and from then on records everything as document. Tests read copies of the
 * sessions through sitzungen() and synchronise through warteAufBeendet, both under sperre_, while
 * only the thread touches the connection list. The destructor wakes the thread and joins it.
 */
#pragma once
// A receipt printer on loopback for tests and benches: answers DLE EOT 2/4 with configured bytes,
// stores what follows as the document, and can be told to stay silent, never read, or drop the
// connection halfway through a document.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "test_sockel.hpp"

namespace kellvio::test {

struct Druckerverhalten {
    // The default of 0x12 for both queries is the answer the status tests treat as ready.
    std::optional<std::uint8_t> eot2 = 0x12;  // nullopt: no answer
    std::optional<std::uint8_t> eot4 = 0x12;
    bool liestNicht = false;                 // accepts, then never reads nor answers
    std::optional<std::size_t> abbruchNach;  // resets the connection after so many document bytes
    // When set, answers DLE EOT n with these bytes (none, one, or several in one segment).
    std::function<std::vector<std::uint8_t>(std::uint8_t n)> antwortBytes;

    static Druckerverhalten antwortet(std::optional<std::uint8_t> eot2, std::optional<std::uint8_t> eot4) {
        Druckerverhalten v;
        v.eot2 = eot2;
        v.eot4 = eot4;
        return v;
    }
    static Druckerverhalten liestNie() {
        Druckerverhalten v;
        v.liestNicht = true;
        return v;
    }
    static Druckerverhalten brichtAbNach(std::size_t bytes) {
        Druckerverhalten v;
        v.abbruchNach = bytes;
        return v;
    }
};

class Testdrucker {
public:
    using Verhalten = Druckerverhalten;

    // One per accepted connection, in the order of acceptance; it stays in the list after the
    // connection ends.
    struct Sitzung {
        std::vector<std::uint8_t> abfragen;  // n of every DLE EOT n received
        std::vector<std::uint8_t> dokument;
        bool beendet = false;
        std::chrono::steady_clock::time_point letztesByte{};
    };

    explicit Testdrucker(Verhalten verhalten = {}) : verhalten_(verhalten) {
        // Started in the body, after every member, including the listener and the wake-up handle,
        // is constructed.
        faden_ = std::thread([this] { laufen(); });
    }

    ~Testdrucker() {
        // The wake-up makes the thread's poll return with revents on index 0, so laufen exits and
        // join can finish.
        wecker_.wecken();
        faden_.join();
    }

    Testdrucker(const Testdrucker&) = delete;
    Testdrucker& operator=(const Testdrucker&) = delete;

    [[nodiscard]] std::uint16_t port() const { return lauscher_.port(); }

    std::vector<Sitzung> sitzungen() {
        std::lock_guard lock(sperre_);
        // Returns a copy, so the caller can read it without holding the lock while the thread
        // keeps appending.
        return sitzungen_;
    }

    // Waits until n connections have ended (the peer closed or was cut off).
    bool warteAufBeendet(std::size_t n, std::chrono::seconds grenze = std::chrono::seconds(20)) {
        std::unique_lock lock(sperre_);
        // Woken from annehmen and beenden; returns false if fewer than n sessions have ended when
        // the limit runs out.
        return signal_.wait_for(lock, grenze, [&] {
            std::size_t beendet = 0;
            for (const auto& s : sitzungen_) beendet += s.beendet ? 1 : 0;
            return beendet >= n;
        });
    }

private:
    // The thread's private state for one connection; sitzung is an index into sitzungen_.
    struct Verbindung {
        Sockel sockel;
        std::size_t sitzung = 0;
        std::vector<std::uint8_t> kopf;  // bytes of a status query not yet complete
        bool imDokument = false;
        bool offen = true;
    };

    void laufen() {
        while (true) {
            // Index 0 is the wake-up handle and index 1 the listener; connections follow from
            // index 2, and zuordnung maps each back to its place in verbindungen_.
            std::vector<pollfd> warten{{wecker_.fd(), POLLIN, 0}, {lauscher_.fd(), POLLIN, 0}};
            std::vector<std::size_t> zuordnung;
            for (std::size_t i = 0; i < verbindungen_.size(); ++i) {
                // With liestNicht, connections are accepted but never polled or read, so a
                // sender's buffers fill up and no query is answered.
                if (!verbindungen_[i].offen || verhalten_.liestNicht) continue;
                warten.push_back({verbindungen_[i].sockel.fd(), POLLIN, 0});
                zuordnung.push_back(i);
            }
            // A timeout of -1 waits without limit; a failed poll is simply retried.
            if (pollen(warten.data(), warten.size(), -1) < 0) continue;
            if (warten[0].revents != 0) return;
            // annehmen may append to verbindungen_ before the reads below. That is fine because
            // connections are never removed, only marked closed, so the indices in zuordnung stay
            // valid.
            if (warten[1].revents & POLLIN) annehmen();
            for (std::size_t j = 0; j < zuordnung.size(); ++j) {
                if (warten[j + 2].revents != 0) lesen(verbindungen_[zuordnung[j]]);
            }
        }
    }

    void annehmen() {
        Sockel sockel = test::annehmen(lauscher_.fd());
        if (!sockel) return;
        std::lock_guard lock(sperre_);
        sitzungen_.emplace_back();
        verbindungen_.push_back(Verbindung{std::move(sockel), sitzungen_.size() - 1, {}, false, true});
        signal_.notify_all();
    }

    void lesen(Verbindung& verbindung) {
        std::array<std::uint8_t, 65536> puffer{};
        const auto n = rohEmpfangen(verbindung.sockel.fd(), puffer.data(), puffer.size());
        std::lock_guard lock(sperre_);
        Sitzung& sitzung = sitzungen_[verbindung.sitzung];
        // At end of stream or on error, bytes of an unfinished query are kept as document so that
        // none are lost.
        if (n <= 0) {
            sitzung.dokument.insert(sitzung.dokument.end(), verbindung.kopf.begin(), verbindung.kopf.end());
            beenden(verbindung, sitzung);
            return;
        }
        sitzung.letztesByte = std::chrono::steady_clock::now();
        for (std::ptrdiff_t i = 0; i < n; ++i)
            byteVerarbeiten(verbindung, sitzung, puffer[static_cast<std::size_t>(i)]);
        // Checked only after the whole read, so the document can exceed the limit by up to one
        // read of 65536 bytes before the reset.
        if (verhalten_.abbruchNach && sitzung.dokument.size() >= *verhalten_.abbruchNach) {
            mitResetSchliessen(verbindung.sockel);
            beenden(verbindung, sitzung);
        }
    }

    void byteVerarbeiten(Verbindung& verbindung, Sitzung& sitzung, std::uint8_t byte) {
        if (verbindung.imDokument) {
            sitzung.dokument.push_back(byte);
            return;
        }
        verbindung.kopf.push_back(byte);
        const auto& kopf = verbindung.kopf;
        // For example, 0x10 0x04 0x02 is a query for n = 2, while 0x10 0x05 ends query parsing and
        // both bytes become document. Once in document mode, no later query on the connection is
        // recognised.
        const bool abfrageAnfang = (kopf.size() < 2 || kopf[1] == 0x04) && kopf[0] == 0x10;
        if (!abfrageAnfang) {
            verbindung.imDokument = true;
            sitzung.dokument.insert(sitzung.dokument.end(), kopf.begin(), kopf.end());
            verbindung.kopf.clear();
            return;
        }
        // The third byte is taken as n whatever its value.
        if (kopf.size() < 3) return;
        const std::uint8_t n = kopf[2];
        verbindung.kopf.clear();
        sitzung.abfragen.push_back(n);
        // When set, antwortBytes replaces eot2/eot4 entirely; an empty result sends nothing.
        if (verhalten_.antwortBytes) {
            auto bytes = verhalten_.antwortBytes(n);
            if (!bytes.empty()) rohSenden(verbindung.sockel.fd(), bytes.data(), bytes.size());
            return;
        }
        // Any n other than 4 gets the eot2 answer.
        auto antwort = n == 4 ? verhalten_.eot4 : verhalten_.eot2;
        if (antwort) rohSenden(verbindung.sockel.fd(), &*antwort, 1);
    }

    void beenden(Verbindung& verbindung, Sitzung& sitzung) {
        // Replacing the Sockel releases this end; offen = false keeps the connection out of later
        // polls.
        verbindung.sockel = Sockel();
        verbindung.offen = false;
        sitzung.beendet = true;
        signal_.notify_all();
    }

    Verhalten verhalten_;
    Lauscher lauscher_;
    Wecker wecker_;
    std::mutex sperre_;
    std::condition_variable signal_;
    std::vector<Sitzung> sitzungen_;
    std::vector<Verbindung> verbindungen_;  // only the printer's own thread touches these
    std::thread faden_;
};

}  // namespace kellvio::test
