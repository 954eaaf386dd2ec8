#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "netz_namensraum.hpp"
#include "netzdruck.hpp"

namespace kellvio {
namespace {

// Resolution inside a namespace with nothing but loopback cannot reach a name server. That only
// holds while the system resolves hosts through modules that use the network stack itself.
bool namensaufloesungBleibtImNamensraum() {
    static const std::set<std::string> erlaubt{"files", "dns", "myhostname", "mdns4_minimal", "mdns_minimal"};
    std::ifstream datei("/etc/nsswitch.conf");
    std::string zeile;
    while (std::getline(datei, zeile)) {
        if (!zeile.starts_with("hosts:")) continue;
        std::istringstream teile(zeile.substr(6));
        std::string modul;
        while (teile >> modul) {
            if (modul.starts_with("[")) continue;
            if (!erlaubt.count(modul)) return false;
        }
        return true;
    }
    return true;  // no hosts line: glibc's default is "dns files"
}

TEST(Netzdruck, unaufloesbarerHostnameWirdMitDemUebergebenenNamenGemeldet) {
    if (!test::namensraeumeMoeglich()) GTEST_SKIP() << "Netzwerk-Namensräume brauchen root und iproute2";
    if (!namensaufloesungBleibtImNamensraum())
        GTEST_SKIP() << "hosts in /etc/nsswitch.conf könnte das Netz erreichen";
    test::verwaisteNamensraeumeEntfernen();
    test::Namensraum leer("dns");
    auto meldungen = leer.darin([] {
        return std::pair(netzPruefen("Kassendrucker.invalid", 9100),
                         netzDrucken("Kassendrucker.invalid", 9100, "G0A="));
    });
    const std::string erwartet = "Drucker-Adresse „Kassendrucker.invalid“ nicht gefunden.";
    EXPECT_EQ(meldungen.first.ok() ? "bereit" : meldungen.first.fehler(), erwartet);
    EXPECT_EQ(meldungen.second.ok() ? "gedruckt" : meldungen.second.fehler(), erwartet);
}

}  // namespace
}  // namespace kellvio
