#pragma once
// A value or a German message for the user. Failures travel as values, not exceptions.
#include <string>
#include <utility>
#include <variant>

namespace kellvio {

struct Fehler {
    std::string text;
};

template <class T>
class Ergebnis {
public:
    Ergebnis(T wert) : inhalt_(std::move(wert)) {}           // NOLINT(google-explicit-constructor)
    Ergebnis(Fehler fehler) : inhalt_(std::move(fehler)) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool ok() const { return std::holds_alternative<T>(inhalt_); }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] const T& wert() const& { return std::get<T>(inhalt_); }
    [[nodiscard]] T&& wert() && { return std::get<T>(std::move(inhalt_)); }
    [[nodiscard]] const std::string& fehler() const { return std::get<Fehler>(inhalt_).text; }

private:
    std::variant<T, Fehler> inhalt_;
};

struct Nichts {};
using Status = Ergebnis<Nichts>;
inline Status erfolg() { return Nichts{}; }

}  // namespace kellvio
