#pragma once
// Key pairs and signatures made by Debian's minisign itself, so the check is tested against the
// real tool and not against our own idea of its format.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kellvio::test {

inline std::string dateiText(const std::filesystem::path& pfad) {
    std::ifstream datei(pfad, std::ios::binary);
    std::stringstream text;
    text << datei.rdbuf();
    return text.str();
}

inline void ausfuehren(const std::string& befehl) {
    if (std::system((befehl + " >/dev/null 2>&1 </dev/null").c_str()) != 0) {
        throw std::runtime_error("fehlgeschlagen: " + befehl);
    }
}

inline std::string zitiert(const std::filesystem::path& pfad) { return "'" + pfad.string() + "'"; }

class MinisignPaar {
public:
    MinisignPaar(const std::filesystem::path& ordner, const std::string& name)
        : oeffentlich_(ordner / (name + ".pub")), geheim_(ordner / (name + ".key")) {
        ausfuehren("minisign -G -W -p " + zitiert(oeffentlich_) + " -s " + zitiert(geheim_));
    }

    // The signature file's text; legacy signs the file itself, otherwise its BLAKE2b hash.
    [[nodiscard]] std::string signieren(const std::filesystem::path& datei, bool legacy = false,
                                        const std::string& kommentar = "kellvio test") const {
        auto signatur = datei.string() + ".minisig";
        ausfuehren("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + zitiert(geheim_) + " -m " +
                   zitiert(datei) + " -x " + zitiert(signatur) + " -t '" + kommentar + "'");
        return dateiText(signatur);
    }

    [[nodiscard]] std::string oeffentlich() const { return dateiText(oeffentlich_); }
    [[nodiscard]] const std::filesystem::path& oeffentlichPfad() const { return oeffentlich_; }

private:
    std::filesystem::path oeffentlich_;
    std::filesystem::path geheim_;
};

}  // namespace kellvio::test
