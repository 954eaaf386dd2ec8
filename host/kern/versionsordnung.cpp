/*
 * Parses version text into a Version and orders two of them. versionLesen drops a leading "v" and
 * any build data after "+", and splits the core before the first "-" at dots into exactly three
 * numbers. It splits what follows the "-" into checked pre-release parts. versionVergleichen
 * compares the three numbers in turn, then the pre-release parts pair by pair. Because parsing
 * rejects leading zeros in numeric parts, the comparison can order numeric parts by their length
 * first.
 */
#include "versionsordnung.hpp"

#include <algorithm>
#include <charconv>

namespace kellvio {

namespace {

bool nurZiffern(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<unsigned long long> zahl(std::string_view text) {
    // A leading zero is not a version number ("01"), except for zero itself.
    if (!nurZiffern(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    unsigned long long wert = 0;
    // from_chars reports an error for values past unsigned long long, so a 25-digit part gives no
    // value instead of a wrapped one.
    auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
    if (fehler != std::errc() || ende != text.data() + text.size()) return std::nullopt;
    return wert;
}

// Always gives at least one part: "" gives one empty part, and "1..2" gives "1", "" and "2". The
// callers then refuse the empty part.
std::vector<std::string_view> teilen(std::string_view text, char trenner) {
    std::vector<std::string_view> teile;
    for (;;) {
        auto stelle = text.find(trenner);
        teile.push_back(text.substr(0, stelle));
        if (stelle == std::string_view::npos) return teile;
        text.remove_prefix(stelle + 1);
    }
}

bool vorabteilGueltig(std::string_view teil) {
    if (teil.empty()) return false;
    bool erlaubt = std::all_of(teil.begin(), teil.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
    return erlaubt && !(nurZiffern(teil) && teil.size() > 1 && teil[0] == '0');
}

int vorabteilVergleichen(const std::string& a, const std::string& b) {
    bool zahlA = nurZiffern(a);
    bool zahlB = nurZiffern(b);
    if (zahlA && zahlB) {
        // Equal length can decide by text because leading zeros are excluded: "9" is shorter than
        // "10", so it is lower.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b);
    }
    if (zahlA != zahlB) return zahlA ? -1 : 1;  // numbers come before words
    return a.compare(b);
}

}  // namespace

std::optional<Version> versionLesen(std::string_view text) {
    if (text.starts_with('v')) text.remove_prefix(1);
    text = text.substr(0, text.find('+'));
    auto strich = text.find('-');
    auto kern = teilen(text.substr(0, strich), '.');
    if (kern.size() != 3) return std::nullopt;
    auto haupt = zahl(kern[0]);
    auto neben = zahl(kern[1]);
    auto korrektur = zahl(kern[2]);
    if (!haupt || !neben || !korrektur) return std::nullopt;
    Version version{*haupt, *neben, *korrektur, {}};
    if (strich != std::string_view::npos) {
        for (auto teil : teilen(text.substr(strich + 1), '.')) {
            if (!vorabteilGueltig(teil)) return std::nullopt;
            version.vorabteile.emplace_back(teil);
        }
    }
    return version;
}

int versionVergleichen(const Version& a, const Version& b) {
    for (auto [x, y] :
         {std::pair{a.haupt, b.haupt}, std::pair{a.neben, b.neben}, std::pair{a.korrektur, b.korrektur}}) {
        if (x != y) return x < y ? -1 : 1;
    }
    // A release is higher than any of its pre-releases.
    if (a.vorabteile.empty() || b.vorabteile.empty()) {
        // A release (empty list) against a pre-release gives 1 - 0 = 1, so the release is higher;
        // two releases give 0.
        return static_cast<int>(a.vorabteile.empty()) - static_cast<int>(b.vorabteile.empty());
    }
    for (std::size_t i = 0; i < std::min(a.vorabteile.size(), b.vorabteile.size()); ++i) {
        if (int v = vorabteilVergleichen(a.vorabteile[i], b.vorabteile[i]); v != 0) return v < 0 ? -1 : 1;
    }
    if (a.vorabteile.size() == b.vorabteile.size()) return 0;
    // When all shared parts are equal, the longer list is higher: "rc" is lower than "rc.1".
    return a.vorabteile.size() < b.vorabteile.size() ? -1 : 1;
}

}  // namespace kellvio
