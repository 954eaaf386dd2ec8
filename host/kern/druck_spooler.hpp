#pragma once
// Printing through the PC's print spooler: the printer list, raw jobs with a job watch, and the
// readiness check. The spooler itself sits behind a small interface; the Linux adapter speaks
// CUPS, tests use a scripted fake.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "befehle.hpp"
#include "ergebnis.hpp"
#include "uebergaben.hpp"

namespace kellvio {

// What the spooler says about one printer.
struct Druckerzustand {
    bool nimmtAuftraege = true;  // false: the queue rejects new jobs
    bool angehalten = false;     // the queue is stopped (paused)
    // The device reasons are the printer's current word only while a job runs on it; an idle
    // queue keeps whatever the last job's backend reported, possibly long out of date.
    bool gruendeAktuell = true;
    std::vector<std::string> gruende;  // reason keywords such as "media-empty-error"
};

// The user's text for a printer's state, first matching row wins; nullopt when nothing is wrong.
std::optional<std::string> druckerstatustext(const Druckerzustand& zustand);

// What keeps a new job from printing right now: the queue's own state always, device reasons
// only while they are current. A stale "paper out" must not refuse the very job that would let
// the printer report afresh.
std::optional<std::string> druckhindernis(const Druckerzustand& zustand);

struct Spoolerdrucker {
    std::string name;
    std::string anschluss;  // where the queue sends its jobs; empty when the spooler gives none
    Druckerzustand zustand;
};

enum class Auftragslage { Laeuft, Fertig, Gescheitert, Verschwunden };

struct Auftragsstand {
    Auftragslage lage = Auftragslage::Laeuft;
    std::string meldung;  // the printer's message attached to the job, often empty
};

// One opened printer. All calls come from the thread that opened it.
class Druckerzugang {
public:
    virtual ~Druckerzugang() = default;
    // nullopt: the state could not be read.
    virtual std::optional<Druckerzustand> zustand() = 0;
    // The new job's id, or nullopt when the spooler refused to create it.
    virtual std::optional<int> auftragAnlegen(const std::string& titel) = 0;
    // Hands the whole document over as raw bytes and closes the job's document; false on failure.
    virtual bool datenUebergeben(int auftrag, std::span<const std::uint8_t> daten) = 0;
    virtual Auftragsstand auftragLesen(int auftrag) = 0;
    // The newest job of this printer, finished ones included, whose title is exactly titel, looked
    // for among the printer's newest jobs; nullopt when there is none (or the spooler could not
    // be asked).
    virtual std::optional<int> auftragSuchen(const std::string& titel) = 0;
    // Removes the job from the queue so that it cannot print later by surprise.
    virtual void auftragLoeschen(int auftrag) = 0;
};

class Spooler {
public:
    virtual ~Spooler() = default;
    // The installed printers in the spooler's order, or the spooler's error text.
    virtual Ergebnis<std::vector<Spoolerdrucker>> auflisten() = 0;
    virtual std::optional<std::string> standardname() = 0;
    // nullptr when the spooler does not know the printer.
    virtual std::unique_ptr<Druckerzugang> oeffnen(const std::string& name) = 0;
};

// Time for the job watch; tests replace it so that 20 s pass without waiting.
class Takt {
public:
    virtual ~Takt() = default;
    virtual std::chrono::steady_clock::time_point jetzt() = 0;
    virtual void warten(std::chrono::milliseconds dauer) = 0;
};

class Echtzeit final : public Takt {
public:
    std::chrono::steady_clock::time_point jetzt() override;
    void warten(std::chrono::milliseconds dauer) override;
};

inline constexpr std::string_view kAuftragsname = "kellvio Bon";
inline constexpr std::chrono::milliseconds kAbfrageabstand{400};
inline constexpr std::chrono::seconds kAufgabezeit{20};

// drucker_liste: [{name, anschluss, standard, problem}], in the spooler's order.
Ergebnis<Json> druckerListe(Spooler& spooler);

// The job title for a document: the plain name, or the name with the caller's key for one copy
// of one queue entry. nullopt when the key holds anything but [A-Za-z0-9._:/-] or is too long.
std::optional<std::string> auftragstitel(const std::optional<std::string>& kennung);

// drucken_windows: decode, check, hand over, watch; nothing on success, the user's text otherwise.
// With a key, a job of the same title that already reached the spooler (before a restart, say)
// is not sent again: finished counts as printed, a pending one is watched in place of a new one,
// and only a cancelled, aborted or unknown one is sent anew.
// The hand-over (job created until its document is closed) counts in uebergaben when given.
Status spoolerDrucken(Spooler& spooler, Takt& takt, const std::string& name, std::string_view datenBase64,
                      const std::optional<std::string>& kennung = std::nullopt,
                      Uebergaben* uebergaben = nullptr);

// drucker_pruefen_windows.
Status spoolerPruefen(Spooler& spooler, const std::string& name);

}  // namespace kellvio
