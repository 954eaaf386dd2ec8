#pragma once
// The alarm thread's state and its reaction to each message and to the 5-s self-check.
// Everything here runs on the alarm thread alone; nothing is shared, so nothing is locked.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "alarm.hpp"
#include "alarm_audio.hpp"
#include "protokollziel.hpp"
#include "ton.hpp"

namespace kellvio {

// The compiled-in WAV file of a sound.
using Tonquelle = std::function<std::span<const std::uint8_t>(Ton)>;

class AlarmMaschine {
public:
    static constexpr std::chrono::seconds pruefAbstand{5};

    AlarmMaschine(AudioSystem& audio, SystemLautstaerke& lautstaerke, Tonquelle toene, Protokoll protokoll);

    void behandeln(AlarmBefehl befehl);
    // After a quiet interval: reopen the output if a ringing alarm has gone silent.
    void selbstpruefung();
    // The channel closed: players and output go, the thread ends.
    void beenden();

    [[nodiscard]] bool klingelt() const { return aktuell_.has_value(); }

private:
    struct AktuellerAlarm {
        std::string ton;
        float lautstaerke;
    };

    void starten(const Starten& befehl);
    void stoppen(const Stoppen& befehl);
    void abspielen(const Abspielen& befehl);
    bool ausgabeNeuOeffnen();
    void alarmSpielerErzeugen();
    std::optional<Klang> klangLaden(std::string_view ton) const;

    AudioSystem& audio_;
    SystemLautstaerke& lautstaerke_;
    Tonquelle toene_;
    Protokoll protokoll_;

    // Declared before the players: they go first when the machine ends.
    std::unique_ptr<AudioAusgabe> ausgabe_;
    std::unique_ptr<Spieler> alarmSpieler_;
    std::unique_ptr<Spieler> probeSpieler_;
    std::optional<AktuellerAlarm> aktuell_;
    std::optional<Lautstaerkestand> gesichert_;
};

// The alarm thread's loop: one message at a time, in order; a self-check after every quiet
// interval; ends when the channel is closed and drained.
void alarmSchleife(AlarmKanal& kanal, AlarmMaschine& maschine,
                   std::chrono::steady_clock::duration pruefAbstand = AlarmMaschine::pruefAbstand);

}  // namespace kellvio
