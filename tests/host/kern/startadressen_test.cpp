#include "startadressen.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kellvio {
namespace {

TEST(Startadressen, dienstNurAufDiesemPc) {
    // Any 127.x.y.z address, localhost and [::1] are accepted, with or without a port and with a
    // plain path.
    for (const char* gut : {"ws://127.0.0.1:8080", "ws://127.1.2.3:1", "ws://localhost:65535",
                            "ws://[::1]:9000", "ws://127.0.0.1", "ws://127.0.0.1:8080/station/v1"}) {
        auto ergebnis = dienstAdressePruefen(gut);
        ASSERT_TRUE(ergebnis.ok()) << gut << ": " << ergebnis.fehler();
        // The accepted address comes back exactly as given.
        EXPECT_EQ(ergebnis.wert(), gut);
    }
    // Rejected: non-loopback hosts, other schemes, loopback text hidden in longer names or user
    // info, unclosed IPv6, IPv4 in non-dotted-decimal forms, an octet of 256, port 0 or 65536, a
    // port with trailing text, a query, fragment, backslash or space in the path, no host, a
    // leading space, and empty input.
    for (const char* schlecht : {"ws://192.168.1.5:8080",
                                 "ws://10.0.0.1",
                                 "wss://127.0.0.1:8080",
                                 "http://127.0.0.1:8080",
                                 "ws://example.com:80",
                                 "ws://127.0.0.1.example.com:80",
                                 "ws://127.0.0.1@example.com:80",
                                 "ws://example.com:80@127.0.0.1",
                                 "ws://127.0.0.1:80@example.com",
                                 "ws://[::2]:80",
                                 "ws://[::1",
                                 "ws://127.0.0.01:80",
                                 "ws://127.1:80",
                                 "ws://0x7f.0.0.1:80",
                                 "ws://127.0.0.256:80",
                                 "ws://127.0.0.1:0",
                                 "ws://127.0.0.1:65536",
                                 "ws://127.0.0.1:80x",
                                 "ws://127.0.0.1:80/a?b",
                                 "ws://127.0.0.1:80/a#b",
                                 "ws://127.0.0.1:80/a\\b",
                                 "ws://127.0.0.1:80/ a",
                                 "ws://",
                                 " ws://127.0.0.1:80",
                                 ""}) {
        auto ergebnis = dienstAdressePruefen(schlecht);
        ASSERT_FALSE(ergebnis.ok()) << schlecht;
        // Every rejection carries the same hint, whatever the reason.
        EXPECT_NE(ergebnis.fehler().find("nur Adressen auf diesem PC"), std::string::npos)
            << ergebnis.fehler();
    }
}

TEST(Startadressen, druckerNurAufDiesemPc) {
    // Here the port is required, and only 127.x.y.z or localhost is allowed as host.
    for (const char* gut : {"tcp:127.0.0.1:9100", "tcp:127.0.0.2:1", "tcp:localhost:65535"}) {
        EXPECT_TRUE(druckerAdressePruefen(gut).ok()) << gut;
    }
    // Rejected: remote hosts, a missing, empty, zero or over-range port, an empty host, IPv6,
    // another scheme, a missing tcp: prefix, and a trailing space.
    for (const char* schlecht :
         {"tcp:192.168.1.50:9100", "tcp:drucker.local:9100", "tcp:127.0.0.1",
          "tcp:127.0.0.1:", "tcp:127.0.0.1:0", "tcp:127.0.0.1:99999", "tcp::9100", "tcp:[::1]:9100",
          "cups:Bondrucker", "127.0.0.1:9100", "tcp:127.0.0.1:9100 "}) {
        auto ergebnis = druckerAdressePruefen(schlecht);
        ASSERT_FALSE(ergebnis.ok()) << schlecht;
        // The message quotes the input unchanged and is the same for every reason.
        EXPECT_EQ(ergebnis.fehler(),
                  "--drucker „" + std::string(schlecht) +
                      "“ abgelehnt: erwartet wird tcp:HOST:PORT, und nur Adressen auf diesem PC "
                      "(127.0.0.1 oder localhost) sind erlaubt.");
    }
}

TEST(Startadressen, dieStartseiteTraegtDieAdressenKodiert) {
    // With both addresses empty, the page is returned unchanged.
    EXPECT_EQ(startseiteMitAdressen("kellvio://app/index.html", "", ""), "kellvio://app/index.html");
    // Colons become %3A and slashes %2F; dienst comes before drucker.
    EXPECT_EQ(startseiteMitAdressen("kellvio://app/index.html", "ws://127.0.0.1:8080", "tcp:127.0.0.1:9100"),
              "kellvio://app/index.html?dienst=ws%3A%2F%2F127.0.0.1%3A8080&drucker=tcp%3A127.0.0.1%3A9100");
    // An empty address is left out, so drucker becomes the first parameter.
    EXPECT_EQ(startseiteMitAdressen("kellvio://app/index.html", "", "tcp:localhost:9"),
              "kellvio://app/index.html?drucker=tcp%3Alocalhost%3A9");
}

}  // namespace
}  // namespace kellvio
