#pragma once
// Semantic version order (major.minor.patch, an optional pre-release after "-", build data
// after "+" ignored), so that 1.10.0 comes after 1.9.0 and 2.0.0-rc.1 before 2.0.0.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kellvio {

struct Version {
    unsigned long long haupt = 0;
    unsigned long long neben = 0;
    unsigned long long korrektur = 0;
    std::vector<std::string> vorabteile;  // empty for a release
};

// A leading "v" is allowed; anything else that is not a semantic version gives nothing.
std::optional<Version> versionLesen(std::string_view text);

// Negative, zero or positive as a is lower than, equal to or higher than b.
int versionVergleichen(const Version& a, const Version& b);

}  // namespace kellvio
