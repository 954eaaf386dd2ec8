#pragma once
// HTTPS downloads for the updater with libcurl: HTTPS only (redirects too), certificates and host
// names verified, time and size limits so a server that stops answering, streams without end or
// drips frees its worker thread and the disk again.
// Any thread; each call uses its own handle.
#include <optional>
#include <string>

#include "aktualisierung.hpp"

namespace kellvio::linux {

class CurlAbrufer final : public Abrufer {
public:
    // zertifikate: a CA file trusted instead of the system's (test harness only).
    explicit CurlAbrufer(std::optional<std::string> zertifikate);

    Ergebnis<std::string> text(const std::string& adresse) override;
    Status inDatei(const std::string& adresse, int dateideskriptor, const Downloadgrenzen& grenzen) override;

private:
    std::optional<std::string> zertifikate_;
};

}  // namespace kellvio::linux
