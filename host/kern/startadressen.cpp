/*
 * Checks the service and printer addresses given at start and returns them unchanged or as a
 * German rejection text. Both checks split scheme, host and port by hand and share istHierName,
 * istPort and abgelehnt. startseiteMitAdressen then appends the checked values to the start page,
 * percent-encoded.
 */
#include "startadressen.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace kellvio {

namespace {

// The five-digit cap keeps from_chars within range, and the whole text must be consumed, so "80x"
// and an empty string both fail.
bool zahlImBereich(std::string_view text, unsigned grenze) {
    if (text.empty() || text.size() > 5) return false;
    unsigned wert = 0;
    auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
    return fehler == std::errc() && ende == text.data() + text.size() && wert <= grenze;
}

bool istPort(std::string_view text) {
    // A leading zero is refused, so "080" and "0" never pass and the range is 1 to 65535.
    return zahlImBereich(text, 65535) && text != "0" && text.front() != '0';
}

// 127.0.0.0/8 written as four plain decimal numbers: no other spelling a resolver might read differently.
bool istLoopbackIpv4(std::string_view text) {
    std::array<std::string_view, 4> teile;
    for (std::size_t i = 0; i < teile.size(); ++i) {
        auto punkt = text.find('.');
        // The first three parts must end in a dot and the fourth must not: "127.0.0" fails at i=2,
        // and "127.0.0.1.2" fails at i=3.
        if ((i < 3) == (punkt == std::string_view::npos)) return false;
        teile[i] = text.substr(0, punkt);
        text = punkt == std::string_view::npos ? std::string_view() : text.substr(punkt + 1);
        // Refuses "01" but keeps a lone "0".
        if (teile[i].size() > 1 && teile[i].front() == '0') return false;
        if (!zahlImBereich(teile[i], 255)) return false;
    }
    return teile[0] == "127";
}

bool istHierName(std::string_view host, bool ipv6Erlaubt) {
    // [::1] matches only in bracketed form, and only when the caller allows IPv6.
    return host == "localhost" || istLoopbackIpv4(host) || (ipv6Erlaubt && host == "[::1]");
}

// A path the Service address may carry: plain characters only, nothing a URL parser could read as
// user, host, query or fragment.
bool istEinfacherPfad(std::string_view pfad) {
    for (char z : pfad) {
        bool erlaubt = (z >= 'a' && z <= 'z') || (z >= 'A' && z <= 'Z') || (z >= '0' && z <= '9') ||
                       std::string_view("-._~/").find(z) != std::string_view::npos;
        if (!erlaubt) return false;
    }
    return true;
}

// form: what the option expects, hier: the names of this PC it takes.
Fehler abgelehnt(std::string_view option, std::string_view adresse, std::string_view form,
                 std::string_view hier) {
    return Fehler{"--" + std::string(option) + " „" + std::string(adresse) + "“ abgelehnt: erwartet wird " +
                  std::string(form) + ", und nur Adressen auf diesem PC (" + std::string(hier) +
                  ") sind erlaubt."};
}

// Unreserved characters stay as they are; every other byte becomes % plus the hex digits of its
// high and low nibble, so ':' (0x3A) becomes "%3A".
void anhaengenKodiert(std::string& ziel, std::string_view wert) {
    constexpr std::string_view ziffern = "0123456789ABCDEF";
    for (char z : wert) {
        auto byte = static_cast<unsigned char>(z);
        bool frei = (z >= 'a' && z <= 'z') || (z >= 'A' && z <= 'Z') || (z >= '0' && z <= '9') ||
                    std::string_view("-._~").find(z) != std::string_view::npos;
        if (frei) {
            ziel += z;
        } else {
            ziel += '%';
            ziel += ziffern[byte >> 4U];
            ziel += ziffern[byte & 0x0FU];
        }
    }
}

}  // namespace

Ergebnis<std::string> dienstAdressePruefen(std::string_view adresse) {
    constexpr std::string_view schema = "ws://";
    auto nein = [adresse] {
        return abgelehnt("dienst", adresse, "ws://HOST:PORT", "127.0.0.1, [::1] oder localhost");
    };
    if (adresse.substr(0, schema.size()) != schema) return nein();
    std::string_view rest = adresse.substr(schema.size());
    // With no slash, find yields npos, which min turns into the size, leaving an empty path.
    std::string_view pfad = rest.substr(std::min(rest.find('/'), rest.size()));
    std::string_view hostUndPort = rest.substr(0, rest.size() - pfad.size());
    if (hostUndPort.empty()) return nein();
    // "[::1]:PORT" has colons inside the brackets; the port follows the closing one.
    bool klammer = hostUndPort.front() == '[';
    // For "[::1]:8080" the end is the closing bracket, moved past it to 5, giving host "[::1]" and
    // port ":8080". Without brackets the first colon splits; with no colon the port is empty.
    auto hostEnde = klammer ? hostUndPort.find(']') : hostUndPort.find(':');
    if (klammer && hostEnde == std::string_view::npos) return nein();
    if (klammer) ++hostEnde;
    std::string_view host = hostUndPort.substr(0, hostEnde);
    std::string_view port = hostEnde < hostUndPort.size() ? hostUndPort.substr(hostEnde) : std::string_view();
    // An absent port is fine, but a bare ":" leaves an empty number and is refused.
    bool portOk = port.empty() || (port.front() == ':' && istPort(port.substr(1)));
    if (!istHierName(host, true) || !portOk || !istEinfacherPfad(pfad)) return nein();
    return std::string(adresse);
}

Ergebnis<std::string> druckerAdressePruefen(std::string_view adresse) {
    constexpr std::string_view schema = "tcp:";
    auto nein = [adresse] {
        return abgelehnt("drucker", adresse, "tcp:HOST:PORT", "127.0.0.1 oder localhost");
    };
    if (adresse.substr(0, schema.size()) != schema) return nein();
    std::string_view rest = adresse.substr(schema.size());
    auto doppelpunkt = rest.rfind(':');
    if (doppelpunkt == std::string_view::npos || !istHierName(rest.substr(0, doppelpunkt), false) ||
        !istPort(rest.substr(doppelpunkt + 1))) {
        return nein();
    }
    return std::string(adresse);
}

std::string startseiteMitAdressen(std::string_view startseite, std::string_view dienst,
                                  std::string_view drucker) {
    std::string seite(startseite);
    // The first non-empty address opens the query with '?', and a later one joins with '&'. When
    // both are empty, the page comes back as given.
    char trenner = '?';
    for (auto [name, wert] : {std::pair{"dienst", dienst}, std::pair{"drucker", drucker}}) {
        if (wert.empty()) continue;
        seite += trenner;
        seite += name;
        seite += '=';
        anhaengenKodiert(seite, wert);
        trenner = '&';
    }
    return seite;
}

}  // namespace kellvio
