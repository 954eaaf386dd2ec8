#pragma once
// tresilo_anfrage: one plain HTTP exchange with the register program on the local network.
// The Web UI may only reach a simple host[:port] and only paths below "/tresilo/"; transport
// failures come back as the German texts the settings screen shows as they are.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "ergebnis.hpp"

namespace kellvio {

struct TresiloAnfrage {
    std::string adresse;                    // host, optionally ":port"
    std::string pfad;                       // begins with "/tresilo/"
    std::optional<std::string> schluessel;  // sent as "Authorization: Bearer …"; never logged
    std::optional<std::string> inhalt;      // JSON body: POST; none: GET
};

struct TresiloAntwort {
    long status = 0;
    std::string text;  // the body as UTF-8; empty when it could not be read
};

struct TresiloFristen {
    std::chrono::milliseconds verbinden{4000};
    std::chrono::milliseconds kopf{20000};    // from the start of the request until the head is in
    std::chrono::milliseconds inhalt{20000};  // after the head, for the whole body
};

inline constexpr std::string_view kTresiloUngueltigeAdresse = "Ungültige Adresse der Kasse.";
inline constexpr std::string_view kTresiloUngueltigerPfad = "Ungültiger Pfad.";
inline constexpr std::string_view kTresiloNichtErreichbar =
    "Tresilo ist nicht erreichbar (ist die Kasse eingeschaltet und Tresilo geöffnet?).";
inline constexpr std::string_view kTresiloFehlgeschlagen = "Verbindung zu Tresilo fehlgeschlagen: ";
inline constexpr std::string_view kTresiloUngueltigerSchluessel = "Ungültiger Schlüssel der Kasse.";

// The argument checks alone, in the order the command makes them: address, then path.
std::optional<Fehler> tresiloPruefen(std::string_view adresse, std::string_view pfad);

// Blocks for up to verbinden/kopf + inhalt; call it on a worker thread.
Ergebnis<TresiloAntwort> tresiloAnfrage(const TresiloAnfrage& anfrage, const TresiloFristen& fristen = {});

}  // namespace kellvio
