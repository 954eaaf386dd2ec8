#include "netzdruck.hpp"

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base64.hpp"
#include "netz_sockel.hpp"
#include "netz_system.hpp"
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

using Adressen = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

// getaddrinfo has no time limit of its own, and a name server that never answers would hold the
// print for good. The lookup runs on a thread of its own; after `frist` it is left to finish
// alone and frees its own result.
Adressen namenAufloesen(const std::string& host, std::uint16_t port, std::chrono::milliseconds frist) {
    struct Stand {
        std::mutex sperre;
        std::condition_variable fertigSignal;
        bool fertig = false;
        bool verlassen = false;
        addrinfo* ergebnis = nullptr;
    };
    netzStarten();  // getaddrinfo is a Winsock call too
    auto stand = std::make_shared<Stand>();
    try {
        std::thread([stand, host, port] {
            addrinfo hinweis{};
            hinweis.ai_family = AF_UNSPEC;
            hinweis.ai_socktype = SOCK_STREAM;
            hinweis.ai_flags = AI_NUMERICSERV;
            addrinfo* roh = nullptr;
            if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hinweis, &roh) != 0) roh = nullptr;
            std::lock_guard lock(stand->sperre);
            if (stand->verlassen) {
                if (roh != nullptr) ::freeaddrinfo(roh);
                return;
            }
            stand->ergebnis = roh;
            stand->fertig = true;
            stand->fertigSignal.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return {nullptr, &::freeaddrinfo};
    }
    std::unique_lock lock(stand->sperre);
    if (!stand->fertigSignal.wait_for(lock, frist, [&] { return stand->fertig; })) {
        stand->verlassen = true;
        return {nullptr, &::freeaddrinfo};
    }
    return {stand->ergebnis, &::freeaddrinfo};
}

Ergebnis<Sockel> verbinden(const std::string& host, std::uint16_t port) {
    const Fehler nichtGefunden{"Drucker-Adresse „" + auszug(host) + "“ nicht gefunden."};
    if (host.empty() || host.find('\0') != std::string::npos) return nichtGefunden;
    Adressen adressen = namenAufloesen(host, port, kNamensfrist);
    if (!adressen) return nichtGefunden;

    Sockel sockel = tcpVerbinden(adressen->ai_addr, adressen->ai_addrlen, kVerbindungsfrist);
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

// Asks the printer for its state; a printer that does not answer counts as ready.
std::optional<std::string> statusAbfragen(SockelGriff fd) {
    altesVerwerfen(fd);
    if (allesSenden(fd, kAbfrageOfflineUrsache)) {
        if (auto ursache = offlineUrsache(einByteLesen(fd))) return ursache;
    }
    altesVerwerfen(fd);
    if (!allesSenden(fd, kAbfragePapier)) return std::nullopt;
    if (papierEnde(einByteLesen(fd))) return "Drucker: Papier ist leer.";
    return std::nullopt;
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

Status netzDrucken(const std::string& host, std::uint16_t port, std::string_view datenBase64) {
    auto daten = base64Dekodieren(datenBase64);
    if (!daten) return Fehler{"Ungültige Druckdaten."};
    return netzDruckenRoh(host, port, *daten);
}

Status netzDruckenRoh(const std::string& host, std::uint16_t port, std::span<const std::uint8_t> daten) {
    auto verbindung = verbinden(host, port);
    if (!verbindung) return Fehler{verbindung.fehler()};
    Sockel sockel = std::move(verbindung).wert();
    if (auto problem = statusAbfragen(sockel.fd())) return Fehler{*problem};
    if (!allesSenden(sockel.fd(), daten)) {
        return Fehler{"Senden an " + adresseText(host, port) + " abgebrochen – Drucker prüfen."};
    }
    sauberSchliessen(std::move(sockel));
    return erfolg();
}

Status netzPruefen(const std::string& host, std::uint16_t port) {
    auto verbindung = verbinden(host, port);
    if (!verbindung) return Fehler{verbindung.fehler()};
    if (auto problem = statusAbfragen(verbindung.wert().fd())) return Fehler{*problem};
    return erfolg();
}

}  // namespace kellvio
