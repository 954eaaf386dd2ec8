/*
 * Tests the printer search on a real network stack inside private network namespaces. One test
 * builds a "pc" namespace joined by a veth pair to a "lan" namespace that holds several addresses,
 * only some of them listening on the searched port. Listeners and the search run through
 * Namensraum::darin, so they see only that network. A second test checks that without a usable
 * IPv4 source address the search returns nothing, and ZaehlendesNetz, which wraps the real
 * SockelSuchnetz, confirms that no probe was made.
 */
#include "suchnetz_sockel.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <iostream>

#include "netz_namensraum.hpp"
#include "netz_sockel.hpp"

namespace kellvio {
namespace {

using namespace std::chrono_literals;
using test::Namensraum;

// A /24 that exists only inside the test's namespaces.
constexpr const char* kPc = "10.249.71.23";
// The port every listener in the first test uses, except the one host deliberately placed on the
// next port.
constexpr std::uint16_t kPort = 9100;

// Converts dotted text to a host-order number; text inet_pton cannot parse yields 0.
std::uint32_t zahl(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return ntohl(a.s_addr);
}

// Shows a missing address as "keine", so tests compare plain strings.
std::string text(const std::optional<std::uint32_t>& adresse) {
    return adresse ? punktschreibweise(*adresse) : "keine";
}

// Binds and listens (backlog 64) on adresse:port in the calling thread's namespace, which is why
// callers run it inside darin. Throws if any step fails; the returned Sockel owns the descriptor.
Sockel lauscherOeffnen(const char* adresse, std::uint16_t port) {
    Sockel sockel(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in ort{};
    ort.sin_family = AF_INET;
    ort.sin_port = htons(port);
    inet_pton(AF_INET, adresse, &ort.sin_addr);
    if (!sockel || ::bind(sockel.fd(), reinterpret_cast<sockaddr*>(&ort), sizeof ort) != 0 ||
        ::listen(sockel.fd(), 64) != 0) {
        throw std::runtime_error(std::string("Lauscher auf ") + adresse);
    }
    return sockel;
}

// Counts probes so that a test can see that none were made.
class ZaehlendesNetz final : public Suchnetz {
public:
    std::optional<std::uint32_t> eigeneAdresse() override { return echt.eigeneAdresse(); }
    // Counts every probe before passing it on. The counter is atomic so the count stays correct if
    // the search probes from several threads.
    bool lauscht(std::uint32_t adresse, std::uint16_t port) override {
        ++sonden;
        return echt.lauscht(adresse, port);
    }
    SockelSuchnetz echt;
    std::atomic<int> sonden{0};
};

class Suchnetzwerk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::namensraeumeMoeglich()) GTEST_SKIP() << "Netzwerk-Namensräume brauchen root und iproute2";
        test::verwaisteNamensraeumeEntfernen();
    }
};

TEST_F(Suchnetzwerk, findetGenauDieLauschendenHostsAufsteigendSamtDemPcSelbst) {
    Namensraum pc("pc");
    Namensraum lan("lan");
    pc.ip({"link", "add", "kv0", "type", "veth", "peer", "name", "kv1", "netns", lan.name()});
    pc.ip({"addr", "add", std::string(kPc) + "/24", "dev", "kv0"});
    pc.ip({"link", "set", "kv0", "up"});
    // .77 is a host without a listener (it resets), .50 listens on another port.
    for (const char* host :
         {"10.249.71.1", "10.249.71.50", "10.249.71.77", "10.249.71.130", "10.249.71.254"}) {
        lan.ip({"addr", "add", std::string(host) + "/24", "dev", "kv1"});
    }
    lan.ip({"link", "set", "kv1", "up"});
    // The default route gives the pc a route to take its source address from.
    pc.ip({"route", "add", "default", "via", "10.249.71.1"});

    std::vector<Sockel> lauscher;
    lauscher.push_back(pc.darin([] { return lauscherOeffnen("0.0.0.0", kPort); }));
    for (const char* host : {"10.249.71.254", "10.249.71.1", "10.249.71.130"}) {
        lauscher.push_back(lan.darin([host] { return lauscherOeffnen(host, kPort); }));
    }
    lauscher.push_back(lan.darin([] { return lauscherOeffnen("10.249.71.50", kPort + 1); }));

    struct Lauf {
        std::string eigene;
        std::vector<std::string> treffer;
        std::chrono::milliseconds dauer{0};
    };
    auto lauf = pc.darin([] {
        SockelSuchnetz netz;
        Lauf ergebnis{text(netz.eigeneAdresse()), {}, {}};
        // Never search unless the route lookup proves we are inside the private network.
        if (ergebnis.eigene != kPc) return ergebnis;
        // The link is up once the first host answers.
        const auto grenze = std::chrono::steady_clock::now() + 10s;
        // Spins until .1 accepts or 10 s pass, so the timed search does not start before the link
        // is up.
        while (!netz.lauscht(zahl("10.249.71.1"), kPort) && std::chrono::steady_clock::now() < grenze) {
        }
        const auto beginn = std::chrono::steady_clock::now();
        // Measures only the search itself; the result is printed below and not asserted.
        ergebnis.treffer = druckerSuchen(kPort, netz);
        ergebnis.dauer =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - beginn);
        return ergebnis;
    });
    ASSERT_EQ(lauf.eigene, kPc);
    EXPECT_EQ(lauf.treffer,
              (std::vector<std::string>{"10.249.71.1", "10.249.71.23", "10.249.71.130", "10.249.71.254"}));
    std::cout << "Suche über 254 Adressen: " << lauf.dauer.count() << " ms\n";
}

// Runs three times in the same namespace, first with no route, then with two routes over loopback.
// Each time eigeneAdresse must not give a usable address and the search must stay empty.
TEST_F(Suchnetzwerk, ohneBrauchbareIpv4RouteLeerUndOhneEineSonde) {
    Namensraum leer("leer");
    ZaehlendesNetz netz;
    auto ohneRoute =
        leer.darin([&] { return std::pair(text(netz.eigeneAdresse()), druckerSuchen(kPort, netz)); });
    EXPECT_EQ(ohneRoute.first, "keine");
    EXPECT_TRUE(ohneRoute.second.empty());

    // Routes that lead back to this machine: without a source address the kernel picks 0.0.0.0.
    const auto suchen = [&] { return std::pair(text(netz.eigeneAdresse()), druckerSuchen(kPort, netz)); };
    leer.ip({"route", "add", "default", "dev", "lo"});
    auto unbestimmt = leer.darin(suchen);
    EXPECT_EQ(unbestimmt.first, "0.0.0.0");
    EXPECT_TRUE(unbestimmt.second.empty());
    leer.ip({"route", "replace", "default", "dev", "lo", "src", "127.0.0.1"});
    auto loopback = leer.darin(suchen);
    EXPECT_EQ(loopback.first, "127.0.0.1");
    EXPECT_TRUE(loopback.second.empty());
    // Zero probes over all three runs: with no usable own address, druckerSuchen never probed.
    EXPECT_EQ(netz.sonden.load(), 0);
}

}  // namespace
}  // namespace kellvio
