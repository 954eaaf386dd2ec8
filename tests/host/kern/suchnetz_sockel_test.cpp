#include "suchnetz_sockel.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "test_sockel.hpp"

namespace kellvio {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

// Only loopback is probed here: a search of the own /24 would reach the real network. The
// search over the candidates is the core's and is tested there against a fake network.
TEST(SockelSuchnetz, findetDenLauschendenPortUndNichtDenGeschlossenen) {
    SockelSuchnetz netz;
    const test::Lauscher offen(16);
    const test::Lauscher zu(-1);  // bound, never listening: the connection is refused at once
    EXPECT_TRUE(netz.lauscht(kLoopback, offen.port()));
    const auto beginn = std::chrono::steady_clock::now();
    EXPECT_FALSE(netz.lauscht(kLoopback, zu.port()));
    // A refused connect is an answer, not a silence to wait out.
    EXPECT_LT(std::chrono::steady_clock::now() - beginn, kSuchfrist);
}

TEST(SockelSuchnetz, eigeneAdresseIstKeinLoopbackUndKeinNullnetz) {
    // The route lookup sends nothing; without a default route there is no address at all.
    auto adresse = SockelSuchnetz().eigeneAdresse();
    if (adresse) {
        EXPECT_FALSE(suchkandidaten(*adresse).empty()) << punktschreibweise(*adresse);
    }
}

}  // namespace
}  // namespace kellvio
