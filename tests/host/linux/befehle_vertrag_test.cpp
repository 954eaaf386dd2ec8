// The command contract: host/befehle.json lists every host command with its argument keys and
// types. The Web UI's tests check hostBefehle against the same file, so the two cannot drift.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "alarm_testhilfen.hpp"
#include "befehle.hpp"
#include "host.hpp"

namespace kellvio::linux {
namespace {

// Gives each Argtyp the type name used in host/befehle.json. "?" is returned only for a value
// outside the listed cases, and it would then match no entry in the file.
const char* typName(Argtyp typ) {
    switch (typ) {
        case Argtyp::Text: return "Text";
        case Argtyp::TextOderNull: return "TextOderNull";
        case Argtyp::Wahrheitswert: return "Wahrheitswert";
        case Argtyp::Zahl32: return "Zahl32";
        case Argtyp::U16: return "U16";
        case Argtyp::U32: return "U32";
        case Argtyp::U64: return "U64";
    }
    return "?";
}

using Vertrag = std::map<std::string, std::map<std::string, std::string>>;

TEST(Befehlsvertrag, dasRegisterDesProgrammsEntsprichtGenauDerTabelle) {
    std::ifstream datei(KELLVIO_QUELLORDNER "/host/befehle.json");
    ASSERT_TRUE(datei) << "host/befehle.json fehlt";
    // The file is read as a map from command name to a map from argument key to type name.
    // Comparing std::map values ignores the order of both commands and keys.
    auto tabelle = Json::parse(datei).get<Vertrag>();

    testhilfe::TempOrdner ordner;
    AlarmOptionen alarm;
    // Logging is silenced. The Host is built on a temporary folder only so its command register
    // can be read.
    alarm.protokoll = [](std::string_view) {};
    Host host(Fensteroptionen{ordner.pfad().string(), false}, Aufruf{}, std::move(alarm));
    Vertrag register_;
    for (const Befehl* befehl : host.befehle().alle()) {
        auto& argumente = register_[befehl->name];
        for (const auto& argument : befehl->argumente) argumente[argument.schluessel] = typName(argument.typ);
    }
    // This comparison alone decides equality. The two loops after it only name each command that
    // is found on one side but not the other.
    EXPECT_EQ(register_, tabelle);
    for (const auto& [name, argumente] : tabelle)
        EXPECT_TRUE(register_.contains(name)) << name << " fehlt im Host";
    for (const auto& [name, argumente] : register_)
        EXPECT_TRUE(tabelle.contains(name)) << name << " fehlt in der Tabelle";
}

}  // namespace
}  // namespace kellvio::linux
