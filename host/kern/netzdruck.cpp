#include "netzdruck.hpp"

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base64.hpp"
#include "netz_sockel.hpp"
#include "utf8.hpp"

namespace kellvio {

namespace {

/* DLE EOT 2: transmit offline cause status */
constexpr std::array<std::uint8_t, 3> kAbfrageOfflineUrsache{0x10, 0x04, 0x02};
/* DLE EOT 4: transmit roll paper sensor status */
constexpr std::array<std::uint8_t, 3> kAbfragePapier{0x10, 0x04, 0x04};

// Only an excerpt of the host: it is the page's argument and may be of any size.
std::string adresseText(const std::string& host, std::uint16_t port) {
    return auszug(host) + ":" + std::to_string(port);
}

std::optional<std::uint8_t> einByteLesen(SockelGriff fd) {
    std::uint8_t byte = 0;
    // End of stream, no answer in time or an error: no answer.
    if (empfangen(fd, std::span(&byte, 1), kEmpfangsfrist) != 1) return std::nullopt;
    return byte;
}

// getaddrinfo has no time limit of its own, and a name server that never answers would hold the
// print for good. The lookup runs on a thread of its own; after `frist` it is left to finish
// alone.
std::optional<Netzadresse> nameAufloesenMitFrist(const std::string& host, std::uint16_t port,
                                                 std::chrono::milliseconds frist) {
    struct Stand {
        std::mutex sperre;
        std::condition_variable fertigSignal;
        bool fertig = false;
        std::optional<Netzadresse> ergebnis;
    };
    auto stand = std::make_shared<Stand>();
    try {
        std::thread([stand, host, port] {
            auto adresse = nameAufloesen(host, port);
            std::lock_guard lock(stand->sperre);
            stand->ergebnis = adresse;
            stand->fertig = true;
            stand->fertigSignal.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock lock(stand->sperre);
    if (!stand->fertigSignal.wait_for(lock, frist, [&] { return stand->fertig; })) return std::nullopt;
    return stand->ergebnis;
}

Ergebnis<Sockel> verbinden(const std::string& host, std::uint16_t port) {
    const Fehler nichtGefunden{"Drucker-Adresse „" + auszug(host) + "“ nicht gefunden."};
    if (host.empty() || host.find('\0') != std::string::npos) return nichtGefunden;
    // An address written in digits needs no name service: read directly, a printer set up by its
    // IP address (as the network search finds it) prints even while the name service hangs.
    auto ziel = zahlenadresse(host, port);
    if (!ziel) ziel = nameAufloesenMitFrist(host, port, kNamensfrist);
    if (!ziel) return nichtGefunden;
    Sockel sockel = tcpVerbinden(*ziel, kVerbindungsfrist);
    if (!sockel) {
        return Fehler{"Drucker " + adresseText(host, port) +
                      " nicht erreichbar – eingeschaltet und im Netzwerk?"};
    }
    sendefristSetzen(sockel.fd(), kSendefrist);
    ohneVerzoegerung(sockel.fd());
    return sockel;
}

// Drops bytes the printer sent before the next question: a printer that answers with more than
// one byte (or sends status on its own) would otherwise answer the paper question with the
// rest of the offline answer, and a ready printer would be reported empty.
void altesVerwerfen(SockelGriff fd) {
    std::array<std::uint8_t, kNachlaufBytes> rest{};
    for (int runde = 0; runde < 1024; ++runde) {
        if (bereitesEmpfangen(fd, rest) <= 0) break;
    }
}

struct Statusantwort {
    std::optional<std::string> problem;
    bool geantwortet = false;  // any byte came back
};

// Asks the printer for its state; a printer that does not answer counts as ready.
Statusantwort statusAbfragen(SockelGriff fd) {
    Statusantwort antwort;
    altesVerwerfen(fd);
    if (allesSenden(fd, kAbfrageOfflineUrsache)) {
        auto byte = einByteLesen(fd);
        antwort.geantwortet = byte.has_value();
        if ((antwort.problem = offlineUrsache(byte))) return antwort;
    }
    altesVerwerfen(fd);
    if (!allesSenden(fd, kAbfragePapier)) return antwort;
    auto byte = einByteLesen(fd);
    antwort.geantwortet = antwort.geantwortet || byte.has_value();
    if (papierEnde(byte)) antwort.problem = "Drucker: Papier ist leer.";
    return antwort;
}

// The state as the user reads it: a problem, or silence from a printer that used to answer.
std::optional<std::string> druckerBereit(SockelGriff fd, const std::string& host, std::uint16_t port,
                                         Statusgedaechtnis* gedaechtnis) {
    auto antwort = statusAbfragen(fd);
    if (gedaechtnis == nullptr) return antwort.problem;
    const std::string adresse = adresseText(host, port);
    if (antwort.geantwortet) {
        gedaechtnis->geantwortet(adresse);
    } else if (gedaechtnis->hatGeantwortet(adresse)) {
        return "Drucker reagiert nicht – eingeschaltet und Kabel eingesteckt?";
    }
    return antwort.problem;
}

// After the last byte: tell the printer we are done and give it a moment to take everything.
void sauberSchliessen(Sockel sockel) {
    sendeseiteSchliessen(sockel.fd());
    std::array<std::uint8_t, kNachlaufBytes> nachlauf{};
    empfangen(sockel.fd(), nachlauf, kEmpfangsfrist);
    // Closing with unread bytes would reset the connection and could drop the document's tail
    // still in the send queue; take whatever else already arrived first.
    for (int runde = 0; runde < 1024; ++runde) {
        if (bereitesEmpfangen(sockel.fd(), nachlauf) <= 0) break;
    }
}

}  // namespace

std::optional<std::string> offlineUrsache(std::optional<std::uint8_t> antwort) {
    if (!antwort || (*antwort & 0x93) != 0x12) return std::nullopt;
    if (*antwort & 0x04) return "Drucker: Deckel offen.";
    if (*antwort & 0x20) return "Drucker: Papier ist leer.";
    if (*antwort & 0x40) return "Drucker meldet einen Fehler (z. B. Papierstau, Schneidmesser).";
    return std::nullopt;
}

bool papierEnde(std::optional<std::uint8_t> antwort) { return antwort && (*antwort & 0xF3) == 0x72; }

void Statusgedaechtnis::geantwortet(const std::string& adresse) {
    std::lock_guard lock(sperre_);
    adressen_.insert(adresse);
}

bool Statusgedaechtnis::hatGeantwortet(const std::string& adresse) {
    std::lock_guard lock(sperre_);
    return adressen_.contains(adresse);
}

Status netzDrucken(const std::string& host, std::uint16_t port, std::string_view datenBase64,
                   Statusgedaechtnis* gedaechtnis) {
    auto daten = base64Dekodieren(datenBase64);
    if (!daten) return Fehler{"Ungültige Druckdaten."};
    return netzDruckenRoh(host, port, *daten, gedaechtnis);
}

Status netzDruckenRoh(const std::string& host, std::uint16_t port, std::span<const std::uint8_t> daten,
                      Statusgedaechtnis* gedaechtnis) {
    auto verbindung = verbinden(host, port);
    if (!verbindung) return Fehler{verbindung.fehler()};
    Sockel sockel = std::move(verbindung).wert();
    if (auto problem = druckerBereit(sockel.fd(), host, port, gedaechtnis)) return Fehler{*problem};
    if (!allesSenden(sockel.fd(), daten)) {
        return Fehler{"Senden an " + adresseText(host, port) + " abgebrochen – Drucker prüfen."};
    }
    sauberSchliessen(std::move(sockel));
    return erfolg();
}

Status netzPruefen(const std::string& host, std::uint16_t port, Statusgedaechtnis* gedaechtnis) {
    auto verbindung = verbinden(host, port);
    if (!verbindung) return Fehler{verbindung.fehler()};
    if (auto problem = druckerBereit(verbindung.wert().fd(), host, port, gedaechtnis))
        return Fehler{*problem};
    return erfolg();
}

}  // namespace kellvio
