// The waveforms of the built-in sounds. Each is built in double precision and scaled once so
// that its loudest sample is exactly the common peak; the silent tails stay exact zeros.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ton.hpp"

namespace kellvio {

namespace {

constexpr double rate = tonRate;
constexpr double zweiPi = 2.0 * std::numbers::pi;

std::size_t probe(double sekunden) { return static_cast<std::size_t>(std::lround(sekunden * rate)); }

// Linear attack, then a raised-cosine release that ends exactly on zero: no clicks at the edges.
double huelle(std::size_t i, std::size_t laenge, std::size_t anschlag, std::size_t ausklang) {
    double faktor = 1.0;
    if (i < anschlag) faktor = static_cast<double>(i) / static_cast<double>(anschlag);
    std::size_t bisEnde = laenge - i;
    if (bisEnde <= ausklang) {
        faktor *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(bisEnde) /
                                       static_cast<double>(ausklang + 1));
    }
    return faktor;
}

struct Teilton {
    double frequenz;
    double staerke;
    double abklingzeit;  // seconds to fall to 1/e; 0 means no decay
};

// A struck sound: partials decaying exponentially from the strike, added onto the buffer.
void anschlagen(std::vector<double>& puffer, std::size_t start, std::size_t laenge,
                std::initializer_list<Teilton> teiltoene) {
    for (std::size_t i = 0; i < laenge && start + i < puffer.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double wert = 0.0;
        for (const auto& teil : teiltoene) {
            double abfall = teil.abklingzeit > 0 ? std::exp(-t / teil.abklingzeit) : 1.0;
            wert += teil.staerke * abfall * std::sin(zweiPi * teil.frequenz * t);
        }
        puffer[start + i] += wert * huelle(i, laenge, probe(0.002), probe(0.015));
    }
}

// Band-limited square wave: odd harmonics below 20 kHz, so the beep does not alias.
void rechteck(std::vector<double>& puffer, std::size_t start, std::size_t laenge, double frequenz) {
    for (std::size_t i = 0; i < laenge; ++i) {
        double t = static_cast<double>(i) / rate;
        double wert = 0.0;
        for (int k = 1; k * frequenz < 20'000.0; k += 2) wert += std::sin(zweiPi * k * frequenz * t) / k;
        puffer[start + i] += wert * huelle(i, laenge, probe(0.003), probe(0.003));
    }
}

void klassik(std::vector<double>& p) {
    // Ding (880 Hz, 0.6 s) - dong (700 Hz, 1.0 s), twice; the rest of the 3.8 s is silence.
    for (double beginn : {0.0, 1.6}) {
        anschlagen(p, probe(beginn), probe(0.6), {{880, 1.0, 0.22}, {1760, 0.3, 0.11}, {2640, 0.1, 0.07}});
        anschlagen(p, probe(beginn + 0.6), probe(1.0),
                   {{700, 1.0, 0.35}, {1400, 0.3, 0.17}, {2100, 0.1, 0.1}});
    }
}

void dringend(std::vector<double>& p) {
    for (int i = 0; i < 3; ++i) rechteck(p, static_cast<std::size_t>(i) * probe(0.25), 8'158, 1400.0);
}

void glocke(std::vector<double>& p) {
    for (double beginn : {0.0, 0.6}) {
        anschlagen(p, probe(beginn), probe(0.64),
                   {{2090, 1.0, 0.25}, {2630, 0.7, 0.2}, {4180, 0.35, 0.1}, {5260, 0.25, 0.08}});
    }
}

void sirene(std::vector<double>& p) {
    // 900 -> 1400 -> 900 Hz once a second; the phase is the integral of that frequency.
    std::size_t laenge = probe(2.0);
    for (std::size_t i = 0; i < laenge; ++i) {
        double t = static_cast<double>(i) / rate;
        double phase = zweiPi * 1150.0 * t - 250.0 * std::sin(zweiPi * t);
        double wert = std::sin(phase) + 0.25 * std::sin(2.0 * phase);
        p[i] += wert * huelle(i, laenge, probe(0.01), probe(0.01));
    }
}

void warnung(std::vector<double>& p) {
    anschlagen(p, 0, probe(0.35), {{440, 1.0, 0}, {1320, 0.2, 0}});
    anschlagen(p, probe(0.45), probe(0.5), {{330, 1.0, 0}, {990, 0.2, 0}});
}

std::vector<std::int16_t> aufSpitzeSkalieren(const std::vector<double>& puffer) {
    double spitze = 0.0;
    for (double wert : puffer) spitze = std::max(spitze, std::abs(wert));
    std::vector<std::int16_t> proben(puffer.size());
    if (spitze == 0.0) return proben;
    for (std::size_t i = 0; i < puffer.size(); ++i) {
        proben[i] = static_cast<std::int16_t>(std::lround(puffer[i] / spitze * tonSpitze));
    }
    return proben;
}

}  // namespace

std::vector<std::int16_t> tonProben(Ton ton) {
    std::vector<double> puffer(tonEintrag(ton).proben, 0.0);
    switch (ton) {
        case Ton::Klassik: klassik(puffer); break;
        case Ton::Dringend: dringend(puffer); break;
        case Ton::Glocke: glocke(puffer); break;
        case Ton::Sirene: sirene(puffer); break;
        case Ton::Warnung: warnung(puffer); break;
    }
    return aufSpitzeSkalieren(puffer);
}

}  // namespace kellvio
