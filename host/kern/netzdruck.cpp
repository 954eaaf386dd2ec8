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

struct Zahlenadresse {
    sockaddr_storage adresse{};
    unsigned laenge = 0;
};

// An address written in digits needs no name service: read directly, a printer set up by its IP
// address (as the network search finds it) prints even while the name service hangs or is slow.
std::optional<Zahlenadresse> zahlenadresse(const std::string& host, std::uint16_t port) {
    Zahlenadresse ziel;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&ziel.adresse);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        ziel.laenge = sizeof(sockaddr_in);
        return ziel;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&ziel.adresse);
    if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        ziel.laenge = sizeof(sockaddr_in6);
        return ziel;
    }
    return std::nullopt;
}

Ergebnis<Sockel> verbinden(const std::string& host, std::uint16_t port) {
    const Fehler nichtGefunden{"Drucker-Adresse „" + auszug(host) + "“ nicht gefunden."};
    if (host.empty() || host.find('\0') != std::string::npos) return nichtGefunden;
    Sockel sockel;
    if (auto zahlen = zahlenadresse(host, port)) {
        sockel = tcpVerbinden(reinterpret_cast<const sockaddr*>(&zahlen->adresse), zahlen->laenge,
                              kVerbindungsfrist);
    } else {
        Adressen adressen = namenAufloesen(host, port, kNamensfrist);
        if (!adressen) return nichtGefunden;
        sockel =
            tcpVerbinden(adressen->ai_addr, static_cast<unsigned>(adressen->ai_addrlen), kVerbindungsfrist);
    }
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
