#pragma once
// Addresses handed to the program at start (scripts/demo points it at its simulators this way).
// Only addresses on this PC are taken, so a command line or a desktop link can never point a
// station at a foreign server or printer.
#include <string>
#include <string_view>

#include "ergebnis.hpp"

namespace kellvio {

// "ws://HOST[:PORT][/PATH]" with HOST 127.x.x.x, [::1] or localhost; the address unchanged, or why not.
Ergebnis<std::string> dienstAdressePruefen(std::string_view adresse);

// "tcp:HOST:PORT" with HOST 127.x.x.x or localhost, as the Web UI stores a network printer.
Ergebnis<std::string> druckerAdressePruefen(std::string_view adresse);

// The start page with the checked addresses as "?dienst=…&drucker=…", the way the Web UI reads
// them from its page address; an empty address is left out.
std::string startseiteMitAdressen(std::string_view startseite, std::string_view dienst,
                                  std::string_view drucker);

}  // namespace kellvio
