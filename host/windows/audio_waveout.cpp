#include "audio_waveout.hpp"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "breit.hpp"

namespace kellvio::windows {

namespace {

std::string mmFehler(MMRESULT code) {
    wchar_t text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextW(code, text, MAXERRORLENGTH) != MMSYSERR_NOERROR || text[0] == L'\0') {
        return "waveOut-Fehler " + std::to_string(code);
    }
    return schmal(text);
}

WAVEFORMATEX monoFormat(std::uint32_t rate) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = rate * 2;
    return format;
}

std::vector<std::int16_t> skaliert(const std::vector<std::int16_t>& proben, float lautstaerke) {
    const double faktor = std::clamp(static_cast<double>(lautstaerke), 0.0, 1.0);
    std::vector<std::int16_t> ergebnis(proben.size());
    std::transform(proben.begin(), proben.end(), ergebnis.begin(), [faktor](std::int16_t probe) {
        return static_cast<std::int16_t>(std::lround(probe * faktor));
    });
    return ergebnis;
}

// One stream that plays its sound a number of times (no value: without end). Two headers over
// the same samples take turns, so one is always queued behind the one playing and the copies
// join without a gap. waveOut signals an event whenever a header is done; a thread of the
// player's own queues it again. Looping inside one header (WHDR_BEGINLOOP) would need no thread,
// but Wine plays only the first round of such a loop and stays silent for the rest.
class WaveOutSpieler final : public Spieler {
public:
    WaveOutSpieler(std::vector<std::int16_t> proben, std::optional<std::uint64_t> runden)
        : proben_(std::move(proben)), uebrig_(runden) {}

    ~WaveOutSpieler() override {
        halt_.store(true);
        if (ereignis_ != nullptr) SetEvent(ereignis_);
        if (zufuehrer_.joinable()) zufuehrer_.join();
        if (handle_ != nullptr) {
            // Stops at once, mid-sound, and hands every header back before it is unprepared.
            waveOutReset(handle_);
            for (auto& kopf : koepfe_) {
                if ((kopf.dwFlags & WHDR_PREPARED) != 0) waveOutUnprepareHeader(handle_, &kopf, sizeof kopf);
            }
            waveOutClose(handle_);
        }
        if (ereignis_ != nullptr) CloseHandle(ereignis_);
    }
    WaveOutSpieler(const WaveOutSpieler&) = delete;
    WaveOutSpieler& operator=(const WaveOutSpieler&) = delete;

    Status starten(std::uint32_t rate) {
        if (proben_.empty()) {
            fertig_.store(true);  // nothing to play is a player that has finished
            return erfolg();
        }
        ereignis_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (ereignis_ == nullptr) return Fehler{systemfehler(GetLastError())};
        WAVEFORMATEX format = monoFormat(rate);
        MMRESULT ergebnis = waveOutOpen(&handle_, WAVE_MAPPER, &format,
                                        reinterpret_cast<DWORD_PTR>(ereignis_), 0, CALLBACK_EVENT);
        if (ergebnis != MMSYSERR_NOERROR) {
            handle_ = nullptr;
            return Fehler{mmFehler(ergebnis)};
        }
        for (auto& kopf : koepfe_) {
            kopf.lpData = reinterpret_cast<LPSTR>(proben_.data());
            kopf.dwBufferLength = static_cast<DWORD>(proben_.size() * sizeof(std::int16_t));
            if ((ergebnis = waveOutPrepareHeader(handle_, &kopf, sizeof kopf)) != MMSYSERR_NOERROR) {
                return Fehler{mmFehler(ergebnis)};
            }
        }
        if ((ergebnis = nachlegen()) != MMSYSERR_NOERROR) return Fehler{mmFehler(ergebnis)};
        zufuehrer_ = std::thread([this] { zufuehren(); });
        return erfolg();
    }

    bool spielt() override { return !fertig_.load(); }

private:
    // Queues every free header while copies are left to start.
    MMRESULT nachlegen() {
        for (std::size_t i = 0; i < koepfe_.size(); ++i) {
            if (unterwegs_[i] && (koepfe_[i].dwFlags & WHDR_DONE) != 0) unterwegs_[i] = false;
            if (unterwegs_[i] || uebrig_ == std::optional<std::uint64_t>(0)) continue;
            if (MMRESULT ergebnis = waveOutWrite(handle_, &koepfe_[i], sizeof koepfe_[i]);
                ergebnis != MMSYSERR_NOERROR) {
                return ergebnis;
            }
            unterwegs_[i] = true;
            if (uebrig_) --*uebrig_;
        }
        return MMSYSERR_NOERROR;
    }

    // The player's thread. A device that refuses a header ends the playing: the engine's
    // self-check then sees a silent alarm and opens the output anew.
    void zufuehren() {
        while (WaitForSingleObject(ereignis_, INFINITE) == WAIT_OBJECT_0 && !halt_.load()) {
            if (nachlegen() != MMSYSERR_NOERROR || (!unterwegs_[0] && !unterwegs_[1])) break;
        }
        fertig_.store(true);
    }

    std::vector<std::int16_t> proben_;
    std::optional<std::uint64_t> uebrig_;  // copies still to start
    HANDLE ereignis_ = nullptr;
    HWAVEOUT handle_ = nullptr;
    std::array<WAVEHDR, 2> koepfe_{};
    std::array<bool, 2> unterwegs_{};
    std::atomic<bool> halt_{false};
    std::atomic<bool> fertig_{false};
    std::thread zufuehrer_;
};

// waveOut keeps no connection: every player opens its own stream on the device that is the
// default at that moment, so a player made after a device change plays on the new one.
class WaveOutAusgabe final : public AudioAusgabe {
public:
    Ergebnis<std::unique_ptr<Spieler>> spielen(const Klang& klang,
                                               std::optional<std::uint64_t> wiederholungen,
                                               float lautstaerke) override {
        std::vector<std::int16_t> proben;
        if (klang.proben != nullptr) proben = skaliert(*klang.proben, lautstaerke);
        if (wiederholungen) wiederholungen = std::max<std::uint64_t>(*wiederholungen, 1);
        auto spieler = std::make_unique<WaveOutSpieler>(std::move(proben), wiederholungen);
        auto gestartet = spieler->starten(klang.rate);
        if (!gestartet) return Fehler{gestartet.fehler()};
        return std::unique_ptr<Spieler>(std::move(spieler));
    }
};

}  // namespace

Ergebnis<std::unique_ptr<AudioAusgabe>> WaveOutAudioSystem::oeffnen() {
    // Asks the default device whether it would take the sounds' format, without opening it.
    WAVEFORMATEX format = monoFormat(44100);
    const MMRESULT ergebnis = waveOutOpen(nullptr, WAVE_MAPPER, &format, 0, 0, WAVE_FORMAT_QUERY);
    if (ergebnis != MMSYSERR_NOERROR) return Fehler{mmFehler(ergebnis)};
    return std::unique_ptr<AudioAusgabe>(std::make_unique<WaveOutAusgabe>());
}

}  // namespace kellvio::windows
