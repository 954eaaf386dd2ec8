#include "suche.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include "netz_sockel.hpp"
#include "netz_system.hpp"

namespace kellvio {
namespace {

using namespace std::chrono_literals;

std::uint32_t zahl(const char* text) {
    netzStarten();
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return ntohl(a.s_addr);
}

// A network whose listening hosts are given; it checks how the search spreads its probes:
// a batch's probes must all be running at the same time, and no batch may start before the
// previous one has finished.
class Probenetz final : public Suchnetz {
public:
    std::optional<std::uint32_t> adresse;
    std::set<std::uint32_t> lauschende;
    std::uint16_t erwarteterPort = 9100;

    std::optional<std::uint32_t> eigeneAdresse() override { return adresse; }

    bool lauscht(std::uint32_t ziel, std::uint16_t port) override {
        const std::size_t stapel = ((ziel & 0xFF) - 1) / kSuchstapel;
        const std::size_t groesse = stapel < 3 ? kSuchstapel : 254 - 3 * kSuchstapel;
        std::unique_lock lock(sperre_);
        if (port != erwarteterPort) fehler_ = "falscher Port";
        if (stapel > 0 && fertig_[stapel - 1] != kSuchstapel)
            fehler_ = "Stapel begann vor dem Ende des vorigen";
        ++laufend_[stapel];
        ++aufrufe_;
        hoechstens_ = std::max(hoechstens_, laufend_[0] + laufend_[1] + laufend_[2] + laufend_[3]);
        signal_.notify_all();
        // Returns only once its whole batch runs at once; a search that probes one after the other
        // would end here with the batch never complete.
        if (!signal_.wait_for(lock, 10s, [&] { return laufend_[stapel] + fertig_[stapel] == groesse; })) {
            fehler_ = "Stapel lief nicht gleichzeitig";
        }
        --laufend_[stapel];
        ++fertig_[stapel];
        signal_.notify_all();
        return lauschende.count(ziel) > 0;
    }

    std::string fehler() {
        std::lock_guard lock(sperre_);
        return fehler_;
    }
    std::size_t hoechstens() {
        std::lock_guard lock(sperre_);
        return hoechstens_;
    }
    std::size_t aufrufe() {
        std::lock_guard lock(sperre_);
        return aufrufe_;
    }

private:
    std::mutex sperre_;
    std::condition_variable signal_;
    std::size_t laufend_[4] = {};
    std::size_t fertig_[4] = {};
    std::size_t hoechstens_ = 0;
    std::size_t aufrufe_ = 0;
    std::string fehler_;
};

TEST(Kandidaten, dieEigenen24OhneNetzUndRundruf) {
    auto kandidaten = suchkandidaten(zahl("192.168.178.23"));
    ASSERT_EQ(kandidaten.size(), 254U);
    EXPECT_EQ(kandidaten.front(), zahl("192.168.178.1"));
    EXPECT_EQ(kandidaten.back(), zahl("192.168.178.254"));
    EXPECT_TRUE(std::is_sorted(kandidaten.begin(), kandidaten.end()));
    EXPECT_NE(std::find(kandidaten.begin(), kandidaten.end(), zahl("192.168.178.23")), kandidaten.end());
    EXPECT_EQ(punktschreibweise(zahl("10.0.255.1")), "10.0.255.1");
}

TEST(Kandidaten, keineBeiLoopbackOderUnbestimmt) {
    EXPECT_TRUE(suchkandidaten(zahl("127.0.1.1")).empty());
    EXPECT_TRUE(suchkandidaten(zahl("0.0.0.0")).empty());
}

TEST(Suche, findetDieLauschendenAufsteigendInStapelnVon64) {
    Probenetz netz;
    netz.adresse = zahl("192.168.178.23");
    // One hit in every batch, plus the PC itself; the set is unordered on purpose.
    for (const char* a : {"192.168.178.254", "192.168.178.50", "192.168.178.1", "192.168.178.23",
                          "192.168.178.130", "192.168.178.192"}) {
        netz.lauschende.insert(zahl(a));
    }
    auto treffer = druckerSuchen(9100, netz);
    EXPECT_EQ(netz.fehler(), "");
    EXPECT_EQ(netz.aufrufe(), 254U);
    EXPECT_EQ(netz.hoechstens(), kSuchstapel);
    EXPECT_EQ(treffer, (std::vector<std::string>{"192.168.178.1", "192.168.178.23", "192.168.178.50",
                                                 "192.168.178.130", "192.168.178.192", "192.168.178.254"}));
}

TEST(Suche, ohneBrauchbareAdresseLeerUndOhneSonde) {
    Probenetz netz;
    EXPECT_TRUE(druckerSuchen(9100, netz).empty());
    netz.adresse = zahl("127.0.0.1");
    EXPECT_TRUE(druckerSuchen(9100, netz).empty());
    EXPECT_EQ(netz.aufrufe(), 0U);
}

}  // namespace
}  // namespace kellvio
