#pragma once
// Recording stand-ins for the sound system and the system volume, with failure switches.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alarm_audio.hpp"
#include "ton.hpp"

namespace kellvio::attrappe {

struct Wiedergabe {
    std::size_t proben = 0;  // identifies the sound: every built-in one has its own length
    std::optional<std::uint64_t> wiederholungen;
    float lautstaerke = 0;
    bool spielt = true;  // set false to play "ran out" or "output broke"
    bool laeuft = true;  // false once the engine dropped the player
};

class Audio final : public AudioSystem {
public:
    std::optional<std::string> oeffnenFehler;  // set: opening fails with this text
    int oeffnungen = 0;
    int kaputtBis = 0;  // outputs opened up to this count can no longer play (server went away)
    std::vector<std::shared_ptr<Wiedergabe>> wiedergaben;

    Ergebnis<std::unique_ptr<AudioAusgabe>> oeffnen() override {
        ++oeffnungen;
        if (oeffnenFehler) return Fehler{*oeffnenFehler};
        return std::unique_ptr<AudioAusgabe>(std::make_unique<Ausgabe>(*this, oeffnungen));
    }

    [[nodiscard]] std::shared_ptr<Wiedergabe> letzte() const {
        return wiedergaben.empty() ? nullptr : wiedergaben.back();
    }

private:
    class Spielt final : public Spieler {
    public:
        explicit Spielt(std::shared_ptr<Wiedergabe> w) : w_(std::move(w)) {}
        ~Spielt() override { w_->laeuft = false; }
        bool spielt() override { return w_->spielt; }

    private:
        std::shared_ptr<Wiedergabe> w_;
    };

    class Ausgabe final : public AudioAusgabe {
    public:
        Ausgabe(Audio& audio, int nummer) : audio_(audio), nummer_(nummer) {}
        Ergebnis<std::unique_ptr<Spieler>> spielen(const Klang& klang,
                                                   std::optional<std::uint64_t> wiederholungen,
                                                   float lautstaerke) override {
            if (nummer_ <= audio_.kaputtBis) return Fehler{"Verbindung unterbrochen"};
            auto w =
                std::make_shared<Wiedergabe>(Wiedergabe{klang.proben->size(), wiederholungen, lautstaerke});
            audio_.wiedergaben.push_back(w);
            return std::unique_ptr<Spieler>(std::make_unique<Spielt>(w));
        }

    private:
        Audio& audio_;
        int nummer_;
    };
};

inline std::size_t laenge(Ton ton) { return tonEintrag(ton).proben; }

// One device whose state the test sets and reads; every step the engine takes is listed.
class Lautstaerke final : public SystemLautstaerke {
public:
    Lautstaerkestand stand{"lautsprecher", {0.3, 0.3}, true};
    bool erreichbar = true;
    bool pegelGeht = true;
    bool stummGeht = true;
    std::vector<std::string> schritte;

    std::unique_ptr<LautstaerkeSitzung> verbinden() override {
        if (!erreichbar) return nullptr;
        return std::make_unique<Sitzung>(*this);
    }

private:
    class Sitzung final : public LautstaerkeSitzung {
    public:
        explicit Sitzung(Lautstaerke& l) : l_(l) {}
        std::optional<Lautstaerkestand> lesen() override {
            l_.schritte.emplace_back("lesen");
            return l_.stand;
        }
        bool pegelSetzen(const std::string& geraet, const std::vector<double>& kanaele) override {
            l_.schritte.push_back("pegel " + geraet);
            if (!l_.pegelGeht || geraet != l_.stand.geraet) return false;
            l_.stand.kanaele = kanaele;
            return true;
        }
        bool stummSetzen(const std::string& geraet, bool stumm) override {
            l_.schritte.push_back(std::string(stumm ? "stumm " : "laut ") + geraet);
            if (!l_.stummGeht || geraet != l_.stand.geraet) return false;
            l_.stand.stumm = stumm;
            return true;
        }

    private:
        Lautstaerke& l_;
    };
};

}  // namespace kellvio::attrappe
