// How long a receipt takes from the command to its last byte at the printer: through CUPS (raw
// queue on the test backend, forwarding to a loopback printer) and directly over raw TCP.
// Run inside the private test environment for the CUPS figures:
//   eval "$(scripts/testenv start)"; build/bench_druck_zeiten; scripts/testenv stop "$KELLVIO_TESTENV"
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../tests/host/kern/base64_kodieren.hpp"
#include "../tests/host/kern/netz_testdrucker.hpp"
#include "../tests/host/linux/druck_testhilfe.hpp"
#include "druck_spooler.hpp"
#include "netzdruck.hpp"
#include "spooler_cups.hpp"

namespace {

using Uhr = std::chrono::steady_clock;
using kellvio::test::Testdrucker;

// Rounds per measurement; round r reads the r-th session the test printer has recorded.
constexpr int kRunden = 20;

struct Messung {
    double bisDrucker;  // ms from the command's start to the last byte at the printer
    double bisAntwort;  // ms from the command's start to its answer
};

// The vector is taken by value and each column is sorted in its own copy. The median is w[size/2]:
// with 20 rounds that is index 10, the upper of the two middle values.
void ausgeben(const char* titel, std::vector<Messung> werte) {
    // feld is a pointer to a member, so one lambda prints both columns of Messung.
    auto zeile = [&](const char* was, auto feld) {
        std::vector<double> w;
        w.reserve(werte.size());
        for (const auto& m : werte) w.push_back(m.*feld);
        std::sort(w.begin(), w.end());
        std::printf("  %-22s Median %7.1f ms   min %7.1f   max %7.1f\n", was, w[w.size() / 2], w.front(),
                    w.back());
    };
    std::printf("%s (%zu Läufe)\n", titel, werte.size());
    zeile("bis letztes Byte:", &Messung::bisDrucker);
    zeile("bis Antwort:", &Messung::bisAntwort);
}

std::vector<std::uint8_t> bon() {
    std::vector<std::uint8_t> bytes{0x1B, 0x40, 0x1B, 0x74, 0x13};
    for (int zeile = 0; zeile < 80; ++zeile) {
        std::string text = "Pos " + std::to_string(zeile) + "  1 x Pizza Margherita          8,50 EUR\n";
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    bytes.insert(bytes.end(), {0x1D, 0x56, 0x42, 0x00});  // cut
    return bytes;
}

// Runs one command per round against the printer and times it.
std::vector<Messung> messen(Testdrucker& drucker, const std::function<bool()>& befehl) {
    std::vector<Messung> werte;
    for (int runde = 0; runde < kRunden; ++runde) {
        const auto beginn = Uhr::now();
        const bool ok = befehl();
        const auto antwort = Uhr::now();
        // The printer's session count grows across rounds, so round 3 waits for a fourth finished
        // session. Any failure throws away the whole series.
        if (!ok || !drucker.warteAufBeendet(static_cast<std::size_t>(runde) + 1)) {
            std::printf("  Lauf %d fehlgeschlagen\n", runde);
            return {};
        }
        // letztesByte is subtracted from a steady_clock time point, so both lie on the same clock,
        // and the arrival can fall after the answer.
        const auto ankunft = drucker.sitzungen()[static_cast<std::size_t>(runde)].letztesByte;
        werte.push_back({std::chrono::duration<double, std::milli>(ankunft - beginn).count(),
                         std::chrono::duration<double, std::milli>(antwort - beginn).count()});
    }
    return werte;
}

void netzMessen(const std::vector<std::uint8_t>& daten) {
    Testdrucker bereit;
    ausgeben("Raw TCP, Drucker beantwortet DLE EOT",
             messen(bereit, [&] { return kellvio::netzDruckenRoh("127.0.0.1", bereit.port(), daten).ok(); }));
    // Built with antwortet(nullopt, nullopt), unlike the default printer above, to time the raw
    // path when no status reply comes.
    Testdrucker stumm(kellvio::test::Druckerverhalten::antwortet(std::nullopt, std::nullopt));
    ausgeben("Raw TCP, Drucker ohne Statusantwort",
             messen(stumm, [&] { return kellvio::netzDruckenRoh("127.0.0.1", stumm.port(), daten).ok(); }));
}

void cupsMessen(const std::vector<std::uint8_t>& daten) {
    if (!kellvio::test::privatesCups()) {
        std::printf("CUPS: übersprungen (nur in der Testumgebung, scripts/testenv start)\n");
        return;
    }
    Testdrucker drucker(kellvio::test::Druckerverhalten::antwortet(std::nullopt, std::nullopt));
    // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable char array.
    char muster[] = "/tmp/kellvio-bench-XXXXXX";
    const std::filesystem::path ordner = ::mkdtemp(muster);
    // The process id keeps the queue names of parallel runs apart.
    const std::string name = "kv-bench-" + std::to_string(::getpid());
    // The device address carries the loopback printer's port followed by the temporary folder's
    // path.
    const std::string geraet = "kellvio-test://127.0.0.1:" + std::to_string(drucker.port()) + ordner.string();
    if (kellvio::test::ausfuehren({"lpadmin", "-p", name, "-E", "-v", geraet}) != 0) {
        std::printf("CUPS: Warteschlange nicht angelegt\n");
        return;
    }
    kellvio::linux::CupsSpooler spooler;
    kellvio::Echtzeit takt;
    // The data is encoded once, outside the timed lambda, so the CUPS figures leave out the Base64
    // step.
    const std::string base64 = kellvio::test::base64Kodieren(daten);
    ausgeben("CUPS (Rohauftrag, Test-Backend → Loopback-Drucker)",
             messen(drucker, [&] { return kellvio::spoolerDrucken(spooler, takt, name, base64).ok(); }));
    // The queue is deleted and the folder removed after measuring, so runs leave no queue behind.
    kellvio::test::ausfuehren({"lpadmin", "-x", name});
    std::filesystem::remove_all(ordner);
}

}  // namespace

int main() {
    const auto daten = bon();
    std::printf("Bon: %zu Bytes\n", daten.size());
    netzMessen(daten);
    cupsMessen(daten);
    return 0;
}
