#pragma once
// The two secrets of the station (device key, register key) in the desktop's secret store.
// Limits and checks follow the Windows credential store, so a value that works here works there.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "befehle.hpp"
#include "ergebnis.hpp"
#include "utf8.hpp"

namespace kellvio {

// Worker threads: a store that hangs must never hold the main loop. Every call asks the store
// itself, an adapter keeps no copy of any value, and each call ends within a time limit.
class Geheimnisspeicher {
public:
    virtual ~Geheimnisspeicher() = default;
    // The stored bytes, or no value when nothing is stored under the name. A store that cannot
    // answer (locked, missing) is an error, never "nothing stored".
    virtual Ergebnis<std::optional<std::string>> lesen(const std::string& name) = 0;
    // Creates or replaces.
    virtual Status schreiben(const std::string& name, const std::string& wert) = 0;
    // Nothing stored under the name counts as success.
    virtual Status entfernen(const std::string& name) = 0;
};

inline constexpr std::string_view geheimnisDienst = "kellvio";
inline constexpr std::size_t geheimnisHoechstlaenge = 1280;     // UTF-16 units of the value
inline constexpr std::size_t geheimnisNameHoechstlaenge = 513;  // UTF-16 units of the name

// "{name}.kellvio": how the secret is listed in the store.
std::string geheimnisBezeichnung(std::string_view name);

// The commands' logic: checks first, then one call to the store; null for a missing secret.
Antwort geheimnisLesen(Geheimnisspeicher& speicher, const std::string& name);
Antwort geheimnisSchreiben(Geheimnisspeicher& speicher, const std::string& name,
                           const std::optional<std::string>& wert);

}  // namespace kellvio
