// Time from the alarm_starten command to the first audible sample at the default sink's
// monitor, median of 10 rounds, with and without raising the system volume. Prints figures;
// judges nothing. Run inside scripts/testenv (or on a desktop): bench_alarm_latenz [server]
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "../tests/host/linux/alarm_testhilfen.hpp"
#include "alarm_modul.hpp"
#include "arbeiterpool.hpp"
#include "befehle.hpp"
#include "fenster_gtk.hpp"
#include "hauptschleife.hpp"
#include "klang_befehle.hpp"

namespace {

using namespace std::chrono_literals;
using kellvio::testhilfe::Mithoerer;

class SofortSchleife final : public kellvio::Hauptschleife {
public:
    void posten(std::function<void()> aufgabe) override { aufgabe(); }
};

void aufrufen(kellvio::Befehlsregister& befehle, const char* name, const kellvio::Json& argumente) {
    befehle.aufrufen(name, argumente, [](const kellvio::Antwort&) {});
}

// Waits until the last 300 ms at the monitor were silent, so a round starts from silence.
bool stilleAbwarten(Mithoerer& ohr) {
    auto fenster = Mithoerer::proben(300ms);
    return kellvio::testhilfe::warteBis(
        [&] {
            auto n = ohr.anzahl();
            return n > fenster && Mithoerer::rms(ohr.ausschnitt(n - fenster, n)) == 0.0;
        },
        10s);
}

struct Messung {
    std::vector<double> klang;    // the first audible sample, from the arrival time of its block
    std::vector<double> erkannt;  // when this process had the block in hand: an upper bound
};

Messung messen(kellvio::Befehlsregister& befehle, Mithoerer& ohr, bool anheben, int runden) {
    Messung werte;
    for (int runde = 0; runde <= runden; ++runde) {  // round 0 warms up and is not counted
        if (!stilleAbwarten(ohr)) break;
        std::size_t ab = ohr.anzahl();
        auto start = kellvio::testhilfe::Uhr::now();
        aufrufen(
            befehle, "alarm_starten",
            {{"ton", "klassik"}, {"lautstaerke", 1.0}, {"systemAnheben", anheben}, {"nachVorne", false}});
        auto erster = ohr.ersterTon(ab, 10s);
        auto erkannt = kellvio::testhilfe::Uhr::now();
        auto ankunft = erster ? ohr.ankunft(*erster) : std::nullopt;
        aufrufen(befehle, "alarm_stoppen", kellvio::Json::object());
        if (!ankunft) {
            std::fprintf(stderr, "Runde %d: kein Ton an der Senke gehört\n", runde);
            continue;
        }
        if (runde == 0) continue;
        werte.klang.push_back(std::chrono::duration<double, std::milli>(*ankunft - start).count());
        werte.erkannt.push_back(std::chrono::duration<double, std::milli>(erkannt - start).count());
    }
    return werte;
}

void ausgeben(const char* was, std::vector<double> werte) {
    if (werte.empty()) {
        std::printf("%-28s keine Messung\n", was);
        return;
    }
    std::sort(werte.begin(), werte.end());
    double median = werte.size() % 2 == 1 ? werte[werte.size() / 2]
                                          : (werte[werte.size() / 2 - 1] + werte[werte.size() / 2]) / 2;
    std::printf("%-28s Median %6.1f ms   min %6.1f   max %6.1f   (n=%zu)\n", was, median, werte.front(),
                werte.back(), werte.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::string server = argc > 1 ? argv[1] : "";
    kellvio::linux::AlarmOptionen optionen;
    optionen.pulseServer = server;
    optionen.protokoll = [](std::string_view zeile) {
        std::fprintf(stderr, "%.*s\n", int(zeile.size()), zeile.data());
    };
    kellvio::linux::AlarmModul modul(std::move(optionen));
    SofortSchleife schleife;
    kellvio::Arbeiterpool arbeiter(1);
    kellvio::Befehlsregister befehle(schleife, arbeiter);
    kellvio::linux::GtkFenster fenster([] { return nullptr; });
    kellvio::klangBefehleEintragen(befehle, modul.alarm(), modul.lautstaerke(), fenster);

    Mithoerer ohr(server);
    std::printf("alarm_starten bis zum ersten hörbaren Sample am Monitor der Standardsenke\n");
    for (bool anheben : {true, false}) {
        auto werte = messen(befehle, ohr, anheben, 10);
        std::printf("%s systemAnheben\n", anheben ? "mit" : "ohne");
        ausgeben("  erstes Sample am Monitor", werte.klang);
        ausgeben("  im Prozess erkannt", werte.erkannt);
    }
    return 0;
}
