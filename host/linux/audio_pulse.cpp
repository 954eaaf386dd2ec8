#include "audio_pulse.hpp"

#include <algorithm>
#include <cstring>

#include "pulse_verbindung.hpp"

namespace kellvio::linux {

namespace {

// Half a second queued at the server: a busy PC that leaves this process unscheduled for a
// while must not starve the stream (that puts gaps into the loop). It costs nothing in reaction:
// playback starts as soon as the first fill arrives, and a stop drops the queue at once.
constexpr pa_usec_t pufferDauer = 500'000;

// One playback stream. Its callbacks run on the connection's event thread under its lock; the
// object is created and destroyed on the alarm thread, which takes the same lock for that.
class PulseSpieler final : public Spieler {
public:
    PulseSpieler(std::shared_ptr<PulseVerbindung> verbindung, Klang klang,
                 std::optional<std::uint64_t> wiederholungen)
        : verbindung_(std::move(verbindung)), klang_(std::move(klang)), uebrig_(wiederholungen) {}

    ~PulseSpieler() override {
        PulseVerbindung::Sperre sperre(*verbindung_);
        if (leeren_ != nullptr) {
            pa_operation_cancel(leeren_);
            pa_operation_unref(leeren_);
        }
        if (strom_ != nullptr) {
            pa_stream_set_write_callback(strom_, nullptr, nullptr);
            pa_stream_set_state_callback(strom_, nullptr, nullptr);
            // Disconnecting drops whatever the server still holds: the sound ends mid-note.
            pa_stream_disconnect(strom_);
            pa_stream_unref(strom_);
        }
    }

    Status starten(float lautstaerke);

    bool spielt() override {
        PulseVerbindung::Sperre sperre(*verbindung_);
        if (!verbindung_->intakt() || abgespielt_) return false;
        auto zustand = pa_stream_get_state(strom_);
        return zustand == PA_STREAM_CREATING || zustand == PA_STREAM_READY;
    }

private:
    void schreiben(std::size_t anzahl);
    std::size_t naechsterAbschnitt(std::size_t hoechstens, const std::int16_t*& anfang);

    std::shared_ptr<PulseVerbindung> verbindung_;
    Klang klang_;
    std::optional<std::uint64_t> uebrig_;  // copies still to start; no value: without end
    std::size_t position_ = 0;             // sample index in the current copy
    bool allesGeschrieben_ = false;
    bool abgespielt_ = false;
    pa_stream* strom_ = nullptr;
    pa_operation* leeren_ = nullptr;
};

Status PulseSpieler::starten(float lautstaerke) {
    PulseVerbindung::Sperre sperre(*verbindung_);
    if (!verbindung_->intakt()) return Fehler{"Verbindung zum Sound-Server unterbrochen"};
    if (klang_.proben == nullptr || klang_.proben->empty()) {
        abgespielt_ = true;  // nothing to play is a player that has finished
        return erfolg();
    }
    pa_sample_spec format{PA_SAMPLE_S16LE, klang_.rate, 1};
    strom_ = pa_stream_new(verbindung_->kontext(), "kellvio Ton", &format, nullptr);
    if (strom_ == nullptr) return Fehler{pa_strerror(pa_context_errno(verbindung_->kontext()))};
    pa_stream_set_write_callback(
        strom_, [](pa_stream*, std::size_t n, void* s) { static_cast<PulseSpieler*>(s)->schreiben(n); },
        this);
    pa_stream_set_state_callback(
        strom_, [](pa_stream*, void* s) { static_cast<PulseSpieler*>(s)->verbindung_->wecken(); }, this);

    pa_buffer_attr puffer{};
    puffer.maxlength = static_cast<std::uint32_t>(-1);
    puffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(pufferDauer, &format));
    puffer.prebuf = static_cast<std::uint32_t>(-1);
    puffer.minreq = static_cast<std::uint32_t>(-1);
    puffer.fragsize = static_cast<std::uint32_t>(-1);
    // The stream's own volume is linear on the samples, as the engine's volume factor is.
    pa_cvolume volumen;
    pa_cvolume_set(&volumen, 1, pa_sw_volume_from_linear(lautstaerke));
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_UNMUTED);
    if (pa_stream_connect_playback(strom_, nullptr, &puffer, flags, &volumen, nullptr) < 0) {
        return Fehler{pa_strerror(pa_context_errno(verbindung_->kontext()))};
    }
    return erfolg();
}

// Hands out the next run of samples, moving on to the next copy at the end of one.
std::size_t PulseSpieler::naechsterAbschnitt(std::size_t hoechstens, const std::int16_t*& anfang) {
    const auto& proben = *klang_.proben;
    if (position_ == proben.size()) {
        if (uebrig_ && --*uebrig_ == 0) {
            allesGeschrieben_ = true;
            return 0;
        }
        position_ = 0;
    }
    std::size_t anzahl = std::min(hoechstens, proben.size() - position_);
    anfang = proben.data() + position_;
    position_ += anzahl;
    return anzahl;
}

void PulseSpieler::schreiben(std::size_t anzahl) {
    if (allesGeschrieben_) return;
    std::size_t probenFrei = anzahl / sizeof(std::int16_t);
    while (probenFrei > 0 && !allesGeschrieben_) {
        void* puffer = nullptr;
        std::size_t groesse = probenFrei * sizeof(std::int16_t);
        if (pa_stream_begin_write(strom_, &puffer, &groesse) < 0 || puffer == nullptr) return;
        auto* ziel = static_cast<std::int16_t*>(puffer);
        std::size_t platz = std::min(probenFrei, groesse / sizeof(std::int16_t));
        std::size_t gefuellt = 0;
        while (gefuellt < platz) {
            const std::int16_t* anfang = nullptr;
            std::size_t stueck = naechsterAbschnitt(platz - gefuellt, anfang);
            if (stueck == 0) break;
            std::memcpy(ziel + gefuellt, anfang, stueck * sizeof(std::int16_t));
            gefuellt += stueck;
        }
        if (gefuellt == 0) {
            pa_stream_cancel_write(strom_);
            break;
        }
        pa_stream_write(strom_, puffer, gefuellt * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE);
        probenFrei -= gefuellt;
    }
    if (allesGeschrieben_ && leeren_ == nullptr) {
        // Draining also starts a sound shorter than the prebuffer and tells when it has played.
        leeren_ = pa_stream_drain(
            strom_,
            [](pa_stream*, int, void* s) {
                auto* spieler = static_cast<PulseSpieler*>(s);
                spieler->abgespielt_ = true;
                spieler->verbindung_->wecken();
            },
            this);
    }
}

class PulseAusgabe final : public AudioAusgabe {
public:
    explicit PulseAusgabe(std::shared_ptr<PulseVerbindung> verbindung) : verbindung_(std::move(verbindung)) {}

    Ergebnis<std::unique_ptr<Spieler>> spielen(const Klang& klang,
                                               std::optional<std::uint64_t> wiederholungen,
                                               float lautstaerke) override {
        auto spieler = std::make_unique<PulseSpieler>(verbindung_, klang, wiederholungen);
        auto gestartet = spieler->starten(lautstaerke);
        if (!gestartet) return Fehler{gestartet.fehler()};
        return std::unique_ptr<Spieler>(std::move(spieler));
    }

private:
    std::shared_ptr<PulseVerbindung> verbindung_;  // shared with its players, which may outlive it
};

}  // namespace

Ergebnis<std::unique_ptr<AudioAusgabe>> PulseAudioSystem::oeffnen() {
    auto verbindung = PulseVerbindung::oeffnen(server_, "kellvio Alarm");
    if (!verbindung) return Fehler{verbindung.fehler()};
    return std::unique_ptr<AudioAusgabe>(std::make_unique<PulseAusgabe>(std::move(verbindung).wert()));
}

}  // namespace kellvio::linux
