/*
 * Holds the alarm thread's sound state and acts on each message. A start can raise the system
 * volume once and keep the state from before. It then plays the chosen sound without end. A stop
 * drops that player and restores the saved volume. A test sound plays a counted number of times on
 * its own player. Playback needs an output, which `ausgabeNeuOeffnen` opens anew and which logs a
 * failure. After each quiet interval the self-check rebuilds output and player for a ringing alarm
 * that has gone silent. `alarmSchleife` feeds messages in order and calls `beenden` once the
 * channel is closed and drained.
 */
#include "alarm_maschine.hpp"

#include <algorithm>
#include <cmath>

#include "alarm_lautstaerke.hpp"

namespace kellvio {

namespace {

constexpr std::string_view zeileNichtVerfuegbar = "Audio-Ausgabe nicht verfügbar: ";
constexpr std::string_view zeileSpieltNicht = "Alarm spielt nicht mehr – Audio-Ausgabe wird neu geöffnet";

float begrenzt(float lautstaerke) {
    if (std::isnan(lautstaerke)) return 0.0F;
    return std::clamp(lautstaerke, 0.0F, 1.0F);
}

}  // namespace

AlarmMaschine::AlarmMaschine(AudioSystem& audio, SystemLautstaerke& lautstaerke, Tonquelle toene,
                             Protokoll protokoll)
    : audio_(audio), lautstaerke_(lautstaerke), toene_(std::move(toene)), protokoll_(std::move(protokoll)) {}

void AlarmMaschine::behandeln(AlarmBefehl befehl) {
    // Exactly one branch is compiled for each alternative of the variant.
    std::visit(
        [this](auto& b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, Starten>) starten(b);
            if constexpr (std::is_same_v<T, Stoppen>) stoppen(b);
            if constexpr (std::is_same_v<T, Abspielen>) abspielen(b);
        },
        befehl);
}

void AlarmMaschine::starten(const Starten& befehl) {
    // Raised only once per ringing: a second start must not save the already raised volume.
    if (befehl.systemAnheben && !gesichert_) gesichert_ = lautstaerkeAnheben(lautstaerke_);
    // The old player goes before the new sound starts, so a second start replaces the sound
    // instead of mixing with it.
    alarmSpieler_.reset();
    aktuell_ = AktuellerAlarm{befehl.ton, befehl.lautstaerke};
    // When the output cannot be opened, `aktuell_` stays set with no player, so the next
    // self-check logs and tries again.
    if (ausgabeNeuOeffnen()) alarmSpielerErzeugen();
}

void AlarmMaschine::stoppen(const Stoppen& befehl) {
    alarmSpieler_.reset();
    aktuell_.reset();
    // The restore's result is ignored; the saved state is dropped either way, so a later start
    // saves afresh.
    if (gesichert_) {
        (void)lautstaerkeZuruecksetzen(lautstaerke_, *gesichert_);
        gesichert_.reset();
    }
    // Called only after the restore, so whoever waits on it finds the volume already put back.
    if (befehl.erledigt) befehl.erledigt();
}

void AlarmMaschine::abspielen(const Abspielen& befehl) {
    // A test sound reuses the current output and opens one only when there is none.
    if (!ausgabe_ && !ausgabeNeuOeffnen()) return;
    auto klang = klangLaden(befehl.ton);
    if (!klang) return;
    // A count of 0 plays once, 3 plays three times; a value is always passed, so a test sound
    // never loops.
    auto wiederholungen = std::max<std::uint64_t>(befehl.wiederholungen, 1);
    auto spieler = ausgabe_->spielen(*klang, wiederholungen, begrenzt(befehl.lautstaerke));
    // Only a ringing alarm is watched by the self-check; an output that broke while idle (the
    // sound server restarted) would otherwise keep every warning sound silent.
    if (!spieler && ausgabeNeuOeffnen())
        spieler = ausgabe_->spielen(*klang, wiederholungen, begrenzt(befehl.lautstaerke));
    if (!spieler) return;
    probeSpieler_ = std::move(spieler).wert();  // cuts off the previous test sound
}

void AlarmMaschine::selbstpruefung() {
    // A ringing alarm without any player, such as one whose opening or sound load failed, counts
    // as silent as well.
    if (aktuell_ && (!alarmSpieler_ || !alarmSpieler_->spielt())) {
        protokoll_(zeileSpieltNicht);
        alarmSpieler_.reset();
        if (ausgabeNeuOeffnen()) alarmSpielerErzeugen();
    }
    // A finished test sound's player is released here.
    if (probeSpieler_ && !probeSpieler_->spielt()) probeSpieler_.reset();
}

void AlarmMaschine::beenden() {
    alarmSpieler_.reset();
    probeSpieler_.reset();
    // Players are released before the output.
    ausgabe_.reset();
}

// A new output each time: the default device may have changed since the last one was opened.
bool AlarmMaschine::ausgabeNeuOeffnen() {
    // The old output goes first, so after a failed open `ausgabe_` is null and `abspielen` tries
    // again next time.
    ausgabe_.reset();
    auto geoeffnet = audio_.oeffnen();
    if (!geoeffnet) {
        protokoll_(std::string(zeileNichtVerfuegbar) + geoeffnet.fehler());
        return false;
    }
    ausgabe_ = std::move(geoeffnet).wert();
    return true;
}

void AlarmMaschine::alarmSpielerErzeugen() {
    auto klang = klangLaden(aktuell_->ton);
    if (!klang) return;
    auto spieler = ausgabe_->spielen(*klang, std::nullopt, begrenzt(aktuell_->lautstaerke));
    if (spieler) alarmSpieler_ = std::move(spieler).wert();
}

std::optional<Klang> AlarmMaschine::klangLaden(std::string_view ton) const {
    // The name is mapped by `tonFuerName`, the WAV bytes come from `toene_`, and any parse failure
    // yields no sound.
    auto gelesen = wavLesen(toene_(tonFuerName(ton)));
    if (!gelesen) return std::nullopt;
    return std::move(gelesen).wert();
}

void alarmSchleife(AlarmKanal& kanal, AlarmMaschine& maschine,
                   std::chrono::steady_clock::duration pruefAbstand) {
    for (;;) {
        auto empfang = kanal.empfangen(pruefAbstand);
        // `Geschlossen` arrives only once the queue is empty, so every message sent before closing
        // is still handled.
        if (std::holds_alternative<Geschlossen>(empfang)) break;
        if (std::holds_alternative<Zeitablauf>(empfang)) {
            maschine.selbstpruefung();
            continue;
        }
        maschine.behandeln(std::move(std::get<AlarmBefehl>(empfang)));
    }
    maschine.beenden();
}

}  // namespace kellvio
