/*
 * Reads and sets the default sink's volume and mute state over one shared PulseVerbindung.
 * PulseLautstaerke::verbinden opens the connection and hands it to a PulseSitzung. Each session
 * method takes the connection's lock, starts a PulseAudio operation whose callback fills a stack
 * struct or ergebnis_, and blocks in abwarten until the operation ends. Volumes travel as one
 * fraction of PA_VOLUME_NORM per channel.
 */
#include "lautstaerke_pulse.hpp"

#include <algorithm>
#include <cmath>

#include "pulse_verbindung.hpp"

namespace kellvio::linux {

namespace {

// Filled by the sink-info callback; stand stays empty when no real info row arrived.
struct SenkeGelesen {
    bool fertig = false;
    std::optional<Lautstaerkestand> stand;
};

struct StandardGelesen {
    std::string name;
};

class PulseSitzung final : public LautstaerkeSitzung {
public:
    explicit PulseSitzung(std::shared_ptr<PulseVerbindung> verbindung) : verbindung_(std::move(verbindung)) {}

    // First asks the server for the default sink's name, then for that sink's info. Both waits run
    // under one lock, so the callbacks write into these locals while this thread blocks.
    std::optional<Lautstaerkestand> lesen() override {
        PulseVerbindung::Sperre sperre(*verbindung_);
        std::string senke = standardSenke();
        if (senke.empty()) return std::nullopt;
        SenkeGelesen gelesen;
        auto* vorgang = pa_context_get_sink_info_by_name(
            verbindung_->kontext(), senke.c_str(),
            [](pa_context*, const pa_sink_info* info, int ende, void* g) {
                auto* ziel = static_cast<SenkeGelesen*>(g);
                // The callback also fires once with ende set to mark the end of the list; only
                // real rows are taken.
                if (ende != 0 || info == nullptr) return;
                Lautstaerkestand stand{info->name, {}, info->mute != 0};
                for (std::uint8_t i = 0; i < info->volume.channels; ++i) {
                    // Channel values become fractions: PA_VOLUME_NORM gives 1.0 and half of it
                    // gives 0.5.
                    stand.kanaele.push_back(static_cast<double>(info->volume.values[i]) / PA_VOLUME_NORM);
                }
                ziel->stand = std::move(stand);
            },
            &gelesen);
        if (!verbindung_->abwarten(vorgang)) return std::nullopt;
        return gelesen.stand;
    }

    // An empty list, or more channels than PulseAudio carries, is rejected before the server is
    // touched.
    bool pegelSetzen(const std::string& geraet, const std::vector<double>& kanaele) override {
        if (kanaele.empty() || kanaele.size() > PA_CHANNELS_MAX) return false;
        pa_cvolume volumen{};
        volumen.channels = static_cast<std::uint8_t>(kanaele.size());
        for (std::size_t i = 0; i < kanaele.size(); ++i) {
            // Example: 0.5 times PA_VOLUME_NORM (65536) rounds to 32768. Negative values clamp to
            // 0 and values beyond PA_VOLUME_MAX clamp to it.
            double wert = std::round(kanaele[i] * PA_VOLUME_NORM);
            volumen.values[i] =
                static_cast<pa_volume_t>(std::clamp(wert, 0.0, static_cast<double>(PA_VOLUME_MAX)));
        }
        PulseVerbindung::Sperre sperre(*verbindung_);
        return erfolgreich(pa_context_set_sink_volume_by_name(verbindung_->kontext(), geraet.c_str(),
                                                              &volumen, erfolgMerken, &ergebnis_));
    }

    bool stummSetzen(const std::string& geraet, bool stumm) override {
        PulseVerbindung::Sperre sperre(*verbindung_);
        return erfolgreich(pa_context_set_sink_mute_by_name(verbindung_->kontext(), geraet.c_str(),
                                                            stumm ? 1 : 0, erfolgMerken, &ergebnis_));
    }

private:
    // Success callback for set operations: the server's success flag lands in ergebnis_.
    static void erfolgMerken(pa_context*, int erfolg, void* e) { *static_cast<int*>(e) = erfolg; }

    // Under the lock.
    bool erfolgreich(pa_operation* vorgang) {
        // Reset first so a success left from an earlier call cannot count. The result is true only
        // when the operation completed and the server reported success.
        ergebnis_ = 0;
        return verbindung_->abwarten(vorgang) && ergebnis_ != 0;
    }

    // Under the lock. The name of the default sink, empty when the server has none.
    std::string standardSenke() {
        StandardGelesen gelesen;
        auto* vorgang = pa_context_get_server_info(
            verbindung_->kontext(),
            [](pa_context*, const pa_server_info* info, void* g) {
                // A server without a default sink leaves the name empty, which lesen treats as no
                // reading.
                if (info != nullptr && info->default_sink_name != nullptr) {
                    static_cast<StandardGelesen*>(g)->name = info->default_sink_name;
                }
            },
            &gelesen);
        if (!verbindung_->abwarten(vorgang)) return {};
        return gelesen.name;
    }

    std::shared_ptr<PulseVerbindung> verbindung_;
    int ergebnis_ = 0;
};

}  // namespace

// Each session gets a fresh connection. When the connection fails the result is nullptr and the
// error text is dropped.
std::unique_ptr<LautstaerkeSitzung> PulseLautstaerke::verbinden() {
    auto verbindung = PulseVerbindung::oeffnen(server_, "kellvio Lautstärke");
    if (!verbindung) return nullptr;
    return std::make_unique<PulseSitzung>(std::move(verbindung).wert());
}

}  // namespace kellvio::linux
