#pragma once
// The host command registry: every command the Web UI may call, with its argument schema,
// the thread it runs on and its handler. The bridge adapter only moves JSON in and out.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ergebnis.hpp"
#include "protokollziel.hpp"

namespace kellvio {

using Json = nlohmann::json;

enum class Argtyp { Text, TextOderNull, Wahrheitswert, Zahl32, U16, U32, U64 };

struct Argument {
    std::string schluessel;
    Argtyp typ;
};

// Where a command runs: short work on the event loop, slow work on the worker pool.
enum class Faden { Hauptschleife, Arbeiter };

// Arguments already checked against the schema; the accessors cannot fail for declared keys.
class Argumente {
public:
    explicit Argumente(Json werte) : werte_(std::move(werte)) {}
    [[nodiscard]] std::string text(std::string_view schluessel) const;
    [[nodiscard]] std::optional<std::string> textOderNull(std::string_view schluessel) const;
    [[nodiscard]] bool wahr(std::string_view schluessel) const;
    [[nodiscard]] float zahl(std::string_view schluessel) const;
    [[nodiscard]] std::uint16_t u16(std::string_view schluessel) const;
    [[nodiscard]] std::uint32_t u32(std::string_view schluessel) const;
    [[nodiscard]] std::uint64_t u64(std::string_view schluessel) const;

private:
    Json werte_;
};

using Antwort = Ergebnis<Json>;
using Handler = std::function<Antwort(const Argumente&)>;

struct Befehl {
    std::string name;
    std::vector<Argument> argumente;
    Faden faden = Faden::Hauptschleife;
    Handler ausfuehren;
};

// Reads one argument object against a schema. Returns the normalised values (absent
// "text or null" becomes null, numbers become their declared type) or the bridge error.
Ergebnis<Json> argumenteLesen(const Befehl& befehl, const Json& argumente);

class Hauptschleife;
class Arbeiterpool;

// A bridge message larger than this is refused before it is parsed.
inline constexpr std::size_t hoechsteNachrichtengroesse = std::size_t{8} * 1024 * 1024;

class Befehlsregister {
public:
    using Rueckmeldung = std::function<void(const Antwort&)>;

    // `protokoll` takes the line for a handler that failed unexpectedly; empty: no line.
    Befehlsregister(Hauptschleife& hauptschleife, Arbeiterpool& arbeiter, Protokoll protokoll = {})
        : hauptschleife_(hauptschleife), arbeiter_(arbeiter), protokoll_(std::move(protokoll)) {}

    // Registration happens before the event loop runs; a duplicate name is a programming error.
    void eintragen(Befehl befehl);
    [[nodiscard]] const Befehl* finden(std::string_view name) const;
    // Every registered command, ordered by name: what the command contract is checked against.
    [[nodiscard]] std::vector<const Befehl*> alle() const;

    // Called on the main thread with the raw bridge message {befehl, argumente}. The answer
    // arrives on the main thread: at once for event-loop commands, posted back for workers.
    // Every text in an answer is valid UTF-8, and a handler that throws becomes an error answer.
    void nachrichtAusfuehren(const Json& nachricht, Rueckmeldung antwort) const;
    // The same for the message as JSON text; one over hoechsteNachrichtengroesse is refused unread.
    void textAusfuehren(std::string_view text, Rueckmeldung antwort) const;
    void aufrufen(std::string_view name, const Json& argumente, Rueckmeldung antwort) const;

private:
    Hauptschleife& hauptschleife_;
    Arbeiterpool& arbeiter_;
    Protokoll protokoll_;
    std::map<std::string, Befehl, std::less<>> befehle_;
};

}  // namespace kellvio
