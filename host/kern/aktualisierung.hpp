#pragma once
// The self-update: check the maker's signed manifest for a higher version, download the artefact
// beside the installed program, verify its minisign signature, and only then rename it over the
// program. Every step before the rename leaves the installed file byte for byte as it was.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "befehle.hpp"
#include "ergebnis.hpp"
#include "minisign.hpp"

namespace kellvio {

// What one download may take before it is stopped: a server that streams without end would fill
// the disk beside the program, one that drips just above curl's low-speed limit would keep
// "Update wird installiert …" up for ever.
struct Downloadgrenzen {
    std::uint64_t hoechstBytes = 0;
    std::chrono::milliseconds frist{0};
};

// Four times the running program (a release may grow), never below 64 MiB; 15 minutes, enough
// for a program of that size on a slow shop line.
Downloadgrenzen downloadgrenzen(std::uint64_t programmgroesse);

// Fixed at build time; an empty manifest address means this build has no update server.
struct Aktualisierungseinstellungen {
    std::string manifestAdresse;
    std::string oeffentlicherSchluessel;  // a minisign public key file in Base64 (152 characters)
    std::string plattform;                // "linux-x86_64"
    std::string laufendeVersion;
    std::optional<Downloadgrenzen> grenzen;  // set by the test harness; else from the program's size
};

// HTTPS only, certificates verified. Any thread; calls block until done or timed out.
class Abrufer {
public:
    virtual ~Abrufer() = default;
    // The body of a small document (the manifest).
    virtual Ergebnis<std::string> text(const std::string& adresse) = 0;
    // The body written into an open file; a transfer that ends early, grows beyond
    // grenzen.hoechstBytes or lasts beyond grenzen.frist is an error.
    virtual Status inDatei(const std::string& adresse, int dateideskriptor,
                           const Downloadgrenzen& grenzen) = 0;
};

struct Angebot {
    std::string version;
    std::string plattform;
    std::string aktuelleVersion;
    std::string datum;
    std::string notizen;
    std::string adresse;
    std::string signatur;
    Json eintrag;  // the manifest's entry for this platform, unchanged
};

inline constexpr const char* nichtEingerichtet = "Updates sind in diesem Build nicht eingerichtet.";

// The offer of a manifest text: none when it offers nothing higher than the running version.
Ergebnis<std::optional<Angebot>> manifestLesen(std::string_view text, std::string_view plattform,
                                               std::string_view laufendeVersion);

// An https address on this machine's loopback (127.0.0.0/8, [::1], localhost): the only kind the
// test harness may put in place of the build's manifest address.
bool loopbackAdresse(std::string_view adresse);

// What the Web UI keeps in `update`.
Json angebotJson(const Angebot& angebot);

// What a release signs as its trusted comment: "kellvio {version} {platform}". Only a signature
// with exactly the offered version and this platform is taken, so a server cannot hand out an
// older signed release (a rollback) or another machine's build under a higher number.
std::string vertrauenswuerdigerKommentar(const Angebot& angebot);

// Downloads, verifies and atomically replaces `programm`. The temporary file sits beside it so
// the rename stays on one file system; it is removed on every failure.
Status installieren(Abrufer& abrufer, const MinisignSchluessel& schluessel, const Angebot& angebot,
                    const std::filesystem::path& programm, const Downloadgrenzen& grenzen);

// Removes temporary downloads (".kellvio-update-…") that a quit or a crash during an earlier
// download left in the program's folder.
void zwischendateienEntfernen(const std::filesystem::path& programm);

// The two operations of the Web UI. Worker threads; the last offer found is kept for the install,
// so only what this program itself checked is ever installed. Made at start: a build with an
// update server clears leftovers of earlier downloads then.
class Aktualisierer {
public:
    Aktualisierer(Aktualisierungseinstellungen einstellungen, Abrufer& abrufer,
                  std::filesystem::path programm);

    Antwort pruefen();
    // Installs the offer of the last check when its version is the one asked for.
    Antwort installieren(const std::string& version);

private:
    Aktualisierungseinstellungen einstellungen_;
    Abrufer& abrufer_;
    std::filesystem::path programm_;
    std::mutex sperre_;
    std::optional<Angebot> angebot_;
    bool laeuft_ = false;
};

}  // namespace kellvio
