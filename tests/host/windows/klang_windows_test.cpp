// Sound output through waveOut and the volume through Core Audio. Under Wine, waveOut plays into
// the PulseAudio null sink of the test environment, and Wine offers that sink's monitor as a
// capture device: the test records it through waveIn and hears what the players really play.
// Wine's Core Audio volume is a stub (the level cannot be set), so of the volume routines only
// reading and muting are answered here.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "alarm_lautstaerke.hpp"
#include "audio_waveout.hpp"
#include "lautstaerke_coreaudio.hpp"

namespace kellvio::windows {
namespace {

using namespace std::chrono_literals;
using Uhr = std::chrono::steady_clock;

constexpr std::uint32_t kRate = 44100;

// A 440 Hz tone at the given peak, `dauer` long.
Klang ton(std::chrono::milliseconds dauer, double spitze = 20000) {
    std::vector<std::int16_t> proben(static_cast<std::size_t>(kRate * dauer.count() / 1000));
    for (std::size_t i = 0; i < proben.size(); ++i) {
        proben[i] =
            static_cast<std::int16_t>(std::lround(spitze * std::sin(2 * std::numbers::pi * 440 * i / kRate)));
    }
    return {kRate, std::make_shared<const std::vector<std::int16_t>>(std::move(proben))};
}

// The id of the capture device that records the default sink ("Monitor of …"), if Wine offers one.
std::optional<UINT> monitorGeraet() {
    for (UINT i = 0; i < waveInGetNumDevs(); ++i) {
        WAVEINCAPSW faehigkeiten{};
        if (waveInGetDevCapsW(i, &faehigkeiten, sizeof faehigkeiten) == MMSYSERR_NOERROR &&
            std::wstring_view(faehigkeiten.szPname).starts_with(L"Monitor of")) {
            return i;
        }
    }
    return std::nullopt;
}

// Records the sink's monitor for a fixed span into one buffer.
class Mithoerer {
public:
    Mithoerer(UINT geraet, std::chrono::milliseconds dauer) : proben_(kRate * dauer.count() / 1000) {
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
        offen_ = waveInOpen(&handle_, geraet, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
        if (!offen_) return;
        kopf_.lpData = reinterpret_cast<LPSTR>(proben_.data());
        kopf_.dwBufferLength = static_cast<DWORD>(proben_.size() * 2);
        waveInPrepareHeader(handle_, &kopf_, sizeof kopf_);
        waveInAddBuffer(handle_, &kopf_, sizeof kopf_);
        waveInStart(handle_);
    }
    ~Mithoerer() {
        if (!offen_) return;
        waveInReset(handle_);
        waveInUnprepareHeader(handle_, &kopf_, sizeof kopf_);
        waveInClose(handle_);
    }
    Mithoerer(const Mithoerer&) = delete;
    Mithoerer& operator=(const Mithoerer&) = delete;

    [[nodiscard]] bool offen() const { return offen_; }

    // The recording once the buffer is full.
    const std::vector<std::int16_t>& aufnahme(std::chrono::milliseconds grenze) {
        const auto ende = Uhr::now() + grenze;
        while ((static_cast<volatile DWORD&>(kopf_.dwFlags) & WHDR_DONE) == 0 && Uhr::now() < ende) {
            std::this_thread::sleep_for(20ms);
        }
        return proben_;
    }

private:
    std::vector<std::int16_t> proben_;
    HWAVEIN handle_ = nullptr;
    WAVEHDR kopf_{};
    bool offen_ = false;
};

struct Laut {
    std::size_t anfang = 0;
    std::size_t ende = 0;  // one past the last loud sample
    int spitze = 0;
};

Laut lautePassage(const std::vector<std::int16_t>& proben, int schwelle = 1000) {
    Laut laut;
    bool gefunden = false;
    for (std::size_t i = 0; i < proben.size(); ++i) {
        const int pegel = std::abs(static_cast<int>(proben[i]));
        laut.spitze = std::max(laut.spitze, pegel);
        if (pegel <= schwelle) continue;
        if (!gefunden) laut.anfang = i;
        gefunden = true;
        laut.ende = i + 1;
    }
    return laut;
}

class KlangUeberWaveOut : public ::testing::Test {
protected:
    void SetUp() override {
        geraet = monitorGeraet();
        if (!geraet) GTEST_SKIP() << "nur unter Wine mit der Null-Senke der Testumgebung";
        auto offen = system.oeffnen();
        ASSERT_TRUE(offen.ok()) << offen.fehler();
        ausgabe = std::move(offen).wert();
    }

    std::optional<UINT> geraet;
    WaveOutAudioSystem system;
    std::unique_ptr<AudioAusgabe> ausgabe;
};

// Whether the copies join without a gap cannot be heard here: Wine's own output drops 5 ms
// periods at random when the machine is busy.
TEST_F(KlangUeberWaveOut, einEndloserSpielerSpieltWeitUeberEineKopieHinausBisErZerstoertWird) {
    Mithoerer mithoerer(*geraet, 3000ms);
    ASSERT_TRUE(mithoerer.offen());
    auto spieler = ausgabe->spielen(ton(250ms), std::nullopt, 1.0F);
    ASSERT_TRUE(spieler.ok()) << spieler.fehler();
    auto laut = lautePassage(mithoerer.aufnahme(10s));
    EXPECT_GT(laut.ende - laut.anfang, kRate) << "more than four copies of a quarter second";
    EXPECT_TRUE(spieler.wert()->spielt());

    std::unique_ptr<Spieler>(std::move(spieler).wert()).reset();
    Mithoerer danach(*geraet, 500ms);
    EXPECT_LT(lautePassage(danach.aufnahme(10s)).spitze, 1000) << "destroying the player stops the sound";
}

TEST_F(KlangUeberWaveOut, dieLautstaerkeSkaliertDieProbenDesSpielers) {
    Mithoerer mithoerer(*geraet, 1500ms);
    ASSERT_TRUE(mithoerer.offen());
    auto spieler = ausgabe->spielen(ton(250ms), std::nullopt, 0.25F);
    ASSERT_TRUE(spieler.ok()) << spieler.fehler();
    auto laut = lautePassage(mithoerer.aufnahme(10s));
    EXPECT_NEAR(laut.spitze, 5000, 500);
}

TEST_F(KlangUeberWaveOut, zweiWiederholungenSpielenDenKlangZweimalUndEndenDann) {
    const auto beginn = Uhr::now();
    auto spieler = ausgabe->spielen(ton(300ms), 2, 1.0F);
    ASSERT_TRUE(spieler.ok()) << spieler.fehler();
    while (spieler.wert()->spielt() && Uhr::now() - beginn < 10s) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(spieler.wert()->spielt());
    EXPECT_GE(Uhr::now() - beginn, 550ms) << "both copies were played out";

    auto leer = ausgabe->spielen(Klang{kRate, std::make_shared<const std::vector<std::int16_t>>()}, 1, 1.0F);
    ASSERT_TRUE(leer.ok());
    EXPECT_FALSE(leer.wert()->spielt()) << "nothing to play has finished at once";
}

TEST(LautstaerkeUeberCoreAudio, dasStandardgeraetIstLesbarUndSeineStummschaltungSchaltbar) {
    CoreAudioLautstaerke system;
    auto stand = lautstaerkeLesen(system);
    if (!stand) GTEST_SKIP() << "kein Wiedergabegerät";
    EXPECT_FALSE(stand->geraet.empty());
    ASSERT_EQ(stand->kanaele.size(), 1U);
    EXPECT_GE(stand->pegel(), 0.0);
    EXPECT_LE(stand->pegel(), 1.0);

    auto sitzung = system.verbinden();
    ASSERT_TRUE(sitzung);
    EXPECT_TRUE(sitzung->stummSetzen(stand->geraet, stand->stumm));
    EXPECT_FALSE(sitzung->stummSetzen("{kein-geraet}", false))
        << "a device that is gone is not the default one";
}

}  // namespace
}  // namespace kellvio::windows
