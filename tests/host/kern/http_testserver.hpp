/*
 * One acceptor thread polls the listener together with a wake-up descriptor and hands each
 * accepted connection to its own thread. One mutex guards all counters, the configured answers and
 * the list of open descriptors. One condition variable serves both the hold-back count and the
 * stalls that last until teardown. The destructor sets the halt flag, shuts down every open socket
 * so blocked reads return, wakes all waiters and the acceptor, then joins every thread.
 */
#pragma once
// A small HTTP/1.1 server on loopback for tests and benches: answers GET requests per path with a
// configured status and body, counts requests, and can misbehave on purpose (never answer, stall
// mid-body, stream without end, or hold answers back until several requests have arrived).
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_sockel.hpp"

namespace kellvio::test {

struct HttpAntwort {
    int status = 200;
    std::string koerper;
    std::optional<std::uint64_t> angegebeneLaenge;  // Content-Length to claim instead of the body's
    std::uint64_t endlosBytes = 0;                  // >0: stream that many bytes without a length
    bool stumm = false;                             // read the request, never answer
    bool koerperHaengt = false;                     // send the headers and half the body, then stall

    // Plain answer carrying the body's own length; the other factories start from this or from a
    // default 200 with an empty body.
    static HttpAntwort mit(std::string koerper, int status = 200) {
        HttpAntwort a;
        a.status = status;
        a.koerper = std::move(koerper);
        return a;
    }
    // Sends a one-byte body but claims laenge bytes: angekuendigt(10) sends Content-Length: 10
    // followed by "x".
    static HttpAntwort angekuendigt(std::uint64_t laenge) {
        HttpAntwort a = mit("x");
        a.angegebeneLaenge = laenge;
        return a;
    }
    // Sends only whole 64 KiB chunks until at least bytes have gone out: endlos(100000) sends two
    // chunks, 131072 bytes.
    static HttpAntwort endlos(std::uint64_t bytes) {
        HttpAntwort a;
        a.endlosBytes = bytes;
        return a;
    }
    static HttpAntwort ohneAntwort() {
        HttpAntwort a;
        a.stumm = true;
        return a;
    }
    // Claims the full length but sends the first half, rounded down: a 5-byte body announces 5 and
    // sends 2.
    static HttpAntwort haengtImKoerper(std::string koerper) {
        HttpAntwort a = mit(std::move(koerper));
        a.koerperHaengt = true;
        return a;
    }
};

class HttpTestserver {
public:
    HttpTestserver() {
        annehmer_ = std::thread([this] { annehmen(); });
    }

    // The acceptor is joined before the connection threads because it may still be appending to
    // verbindungen_ until it sees the wake-up.
    ~HttpTestserver() {
        {
            std::lock_guard sperre(sperre_);
            halt_ = true;
            for (SockelGriff fd : offen_) beideSeitenBeenden(fd);
        }
        signal_.notify_all();
        wecker_.wecken();
        annehmer_.join();
        for (auto& faden : verbindungen_) faden.join();
    }

    HttpTestserver(const HttpTestserver&) = delete;
    HttpTestserver& operator=(const HttpTestserver&) = delete;

    void setzen(const std::string& pfad, HttpAntwort antwort) {
        std::lock_guard sperre(sperre_);
        antworten_[pfad] = std::move(antwort);
    }
    [[nodiscard]] std::string url(const std::string& pfad) const {
        return "http://127.0.0.1:" + std::to_string(lauscher_.port()) + pfad;
    }
    // Counts by the exact request-line target that bedienen parsed, query string included.
    [[nodiscard]] int anfragen(const std::string& pfad) const {
        std::lock_guard sperre(sperre_);
        auto it = zaehler_.find(pfad);
        return it == zaehler_.end() ? 0 : it->second;
    }
    // Answers wait until this many requests (all paths) have arrived.
    void zurueckhaltenBis(int anzahl) {
        std::lock_guard sperre(sperre_);
        zurueckhalten_ = anzahl;
    }

private:
    // A failed poll is retried and a failed accept is skipped; any event on the wake-up descriptor
    // ends the loop. The socket sits in a shared_ptr captured by the thread, so it lives as long
    // as that connection is served.
    void annehmen() {
        while (true) {
            std::array<pollfd, 2> warten{{{lauscher_.fd(), POLLIN, 0}, {wecker_.fd(), POLLIN, 0}}};
            if (pollen(warten.data(), warten.size(), -1) < 0) continue;
            if (warten[1].revents != 0) return;
            auto sockel = std::make_shared<Sockel>(test::annehmen(lauscher_.fd()));
            if (!*sockel) continue;
            std::lock_guard sperre(sperre_);
            offen_.push_back(sockel->fd());
            verbindungen_.emplace_back([this, sockel] { bedienen(sockel->fd()); });
        }
    }

    // Reads until the blank line ending the head. Any body is ignored, and a peer that closes or
    // errors first yields an empty string.
    static std::string anfrageLesen(SockelGriff fd) {
        std::string anfrage;
        char puffer[4096];
        while (anfrage.find("\r\n\r\n") == std::string::npos) {
            const auto n = rohEmpfangen(fd, puffer, sizeof puffer);
            if (n <= 0) return {};
            anfrage.append(puffer, static_cast<std::size_t>(n));
        }
        return anfrage;
    }

    static bool senden(SockelGriff fd, const std::string& text) {
        return rohSenden(fd, text.data(), text.size());
    }

    // For "GET /a HTTP/1.1" the spaces sit at 3 and 6, so pfad is "/a". An empty request has no
    // space, so it is counted under "" but gets no answer.
    void bedienen(SockelGriff fd) {
        const std::string anfrage = anfrageLesen(fd);
        const auto anfang = anfrage.find(' ');
        const auto ende = anfrage.find(' ', anfang + 1);
        const std::string pfad =
            anfang == std::string::npos ? "" : anfrage.substr(anfang + 1, ende - anfang - 1);
        HttpAntwort antwort = HttpAntwort::mit("nicht da", 404);
        {
            std::unique_lock sperre(sperre_);
            zaehler_[pfad] += 1;
            gesamt_ += 1;
            // Wakes the requests already waiting so they re-check the new total.
            signal_.notify_all();
            signal_.wait(sperre, [this] { return halt_ || gesamt_ >= zurueckhalten_; });
            // Copied under the lock because setzen may replace the entry concurrently.
            if (auto it = antworten_.find(pfad); it != antworten_.end()) antwort = it->second;
        }
        if (!anfrage.empty()) antworten(fd, antwort);
        {
            std::unique_lock sperre(sperre_);
            // Silent and stalling connections stay open until teardown. The descriptor leaves
            // offen_ only afterwards, so the destructor can still shut it down.
            if (antwort.stumm || antwort.koerperHaengt) signal_.wait(sperre, [this] { return halt_; });
            offen_.erase(std::remove(offen_.begin(), offen_.end(), fd), offen_.end());
        }
    }

    static void antworten(SockelGriff fd, const HttpAntwort& antwort) {
        if (antwort.stumm) return;
        // Every answer carries Connection: close and a fixed reason phrase.
        std::string kopf = "HTTP/1.1 " + std::to_string(antwort.status) + " X\r\nConnection: close\r\n";
        if (antwort.endlosBytes > 0) {
            if (!senden(fd, kopf + "\r\n")) return;
            const std::string stueck(64 * 1024, 'x');
            for (std::uint64_t gesendet = 0; gesendet < antwort.endlosBytes; gesendet += stueck.size()) {
                if (!senden(fd, stueck)) return;
            }
            return;
        }
        const std::uint64_t laenge = antwort.angegebeneLaenge.value_or(antwort.koerper.size());
        kopf += "Content-Length: " + std::to_string(laenge) + "\r\n\r\n";
        const std::string koerper =
            antwort.koerperHaengt ? antwort.koerper.substr(0, antwort.koerper.size() / 2) : antwort.koerper;
        senden(fd, kopf + koerper);
    }

    Lauscher lauscher_;
    Wecker wecker_;
    std::thread annehmer_;
    mutable std::mutex sperre_;
    std::condition_variable signal_;
    std::vector<std::thread> verbindungen_;
    std::vector<SockelGriff> offen_;
    std::map<std::string, HttpAntwort> antworten_;
    std::map<std::string, int> zaehler_;
    int gesamt_ = 0;
    // Zero by default, so answers are never held back unless zurueckhaltenBis raises it.
    int zurueckhalten_ = 0;
    bool halt_ = false;
};

}  // namespace kellvio::test
