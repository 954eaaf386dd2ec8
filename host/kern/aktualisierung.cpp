/*
 * Implements the self-update. manifestLesen turns the manifest text into an optional Angebot;
 * Aktualisierer::pruefen fetches and stores that offer under sperre_, and
 * Aktualisierer::installieren hands a copy of it to the free installieren. That function checks
 * the signature's trusted comment, downloads into a Zwischendatei beside the program, verifies it
 * with minisign, and only then lets Zwischendatei::uebernehmen make it executable, flush it and
 * rename it over the program. The file helpers come in a Windows and a POSIX variant with the same
 * signatures, so the code after the #endif serves both.
 */
#include "aktualisierung.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <random>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "versionsordnung.hpp"

namespace kellvio {

namespace {

// Names of temporary downloads beside the program; leftovers are found by it at the next start.
constexpr std::string_view zwischenPraefix = ".kellvio-update-";

// strerror reads errno at the moment of the call, so this must run straight after the failing
// call, before anything else can overwrite errno.
std::string systemfehler(const std::string& was) { return was + ": " + std::strerror(errno); }

// A missing field or one that is not a string both give "", so callers test for emptiness instead
// of presence.
std::string textFeld(const Json& objekt, const char* name) {
    auto stelle = objekt.find(name);
    return stelle != objekt.end() && stelle->is_string() ? stelle->get<std::string>() : std::string();
}

Fehler schreibgeschuetzt(const std::filesystem::path& ordner) {
    return Fehler{"Das Programm liegt in einem Ordner ohne Schreibrecht (" + ordner.string() +
                  "). Bitte über die Paketverwaltung aktualisieren."};
}

// These three errno values count as no write permission and get the message that points to the
// package manager; every other error is reported as a plain system error.
bool ohneSchreibrecht(int fehler) { return fehler == EACCES || fehler == EPERM || fehler == EROFS; }

#ifdef _WIN32

// mkstemp for a wide path (user folders may carry any character): a random name, created
// exclusively, binary, not inherited by child processes. Sets errno on failure.
int zwischendateiAnlegen(const std::filesystem::path& ordner, std::filesystem::path& pfad) {
    static constexpr char kZeichen[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device zufall;
    for (int versuch = 0; versuch < 100; ++versuch) {
        std::string name(zwischenPraefix);
        // 36 possible characters at 8 places; only EEXIST leads to another name, and any other
        // error ends the loop at once.
        for (int i = 0; i < 8; ++i) name += kZeichen[zufall() % (sizeof kZeichen - 1)];
        pfad = ordner / name;
        int deskriptor = -1;
        const errno_t fehler =
            ::_wsopen_s(&deskriptor, pfad.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT,
                        _SH_DENYNO, _S_IREAD | _S_IWRITE);
        if (fehler == 0) return deskriptor;
        if (fehler != EEXIST) {
            errno = fehler;
            return -1;
        }
    }
    // All 100 names existed, so the caller sees EEXIST, just as if the creation had failed for
    // that reason.
    errno = EEXIST;
    return -1;
}

int dateiSchliessen(int deskriptor) { return ::_close(deskriptor); }
bool dateiAufPlatte(int deskriptor) { return ::_commit(deskriptor) == 0; }
bool ausfuehrbarMachen(int) { return true; }  // Windows runs any .exe; there is no execute bit

std::string windowsFehler(const std::string& was) {
    return was + ": " + std::system_category().message(static_cast<int>(::GetLastError()));
}

// A running .exe cannot be replaced, only renamed: it is moved aside to "<name>.alt" (an older
// one there goes), the new file takes its place, and if that fails the old one comes back.
Status ersetzen(const std::filesystem::path& neu, const std::filesystem::path& programm) {
    // WRITE_THROUGH makes each move return only once it is on disk, which matters before the old
    // program is given up.
    constexpr DWORD kArt = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (::MoveFileExW(neu.c_str(), programm.c_str(), kArt)) return erfolg();
    // Only these two errors lead to the move-aside path below; any other failure returns without
    // the program having been touched.
    if (::GetLastError() != ERROR_ACCESS_DENIED && ::GetLastError() != ERROR_SHARING_VIOLATION)
        return Fehler{windowsFehler("Ersetzen")};
    std::filesystem::path beiseite = programm;
    beiseite += L".alt";
    if (!::MoveFileExW(programm.c_str(), beiseite.c_str(), kArt)) return Fehler{windowsFehler("Ersetzen")};
    if (::MoveFileExW(neu.c_str(), programm.c_str(), kArt)) return erfolg();
    // The message is taken before the move back, which would overwrite GetLastError.
    Fehler fehler{windowsFehler("Ersetzen")};
    ::MoveFileExW(beiseite.c_str(), programm.c_str(), kArt);
    return fehler;
}

#else

int zwischendateiAnlegen(const std::filesystem::path& ordner, std::filesystem::path& pfad) {
    // mkostemp fills in the trailing XXXXXX inside the buffer; O_CLOEXEC keeps the descriptor out
    // of child processes.
    std::string muster = (ordner / (std::string(zwischenPraefix) + "XXXXXX")).string();
    const int deskriptor = ::mkostemp(muster.data(), O_CLOEXEC);
    // pfad is set even when the descriptor is -1, but the destructor removes it only when
    // angelegt_ is true.
    pfad = muster;
    return deskriptor;
}

int dateiSchliessen(int deskriptor) { return ::close(deskriptor); }
bool dateiAufPlatte(int deskriptor) { return ::fsync(deskriptor) == 0; }
bool ausfuehrbarMachen(int deskriptor) { return ::fchmod(deskriptor, 0755) == 0; }

Status ersetzen(const std::filesystem::path& neu, const std::filesystem::path& programm) {
    // The temporary file lies in the program's folder, so rename stays on one file system and
    // replaces the program in a single step.
    if (::rename(neu.c_str(), programm.c_str()) != 0) return Fehler{systemfehler("Ersetzen")};
    // The rename itself reaches the disk with the folder's entry.
    int ordner = ::open(programm.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened or synced, the result is still success, because the rename
    // has already happened.
    if (ordner >= 0) {
        ::fsync(ordner);
        ::close(ordner);
    }
    return erfolg();
}

#endif

// Removes the temporary download unless it was renamed over the program.
class Zwischendatei {
public:
    // errno from the failed creation stays untouched here, so installieren can read it right after
    // construction.
    explicit Zwischendatei(const std::filesystem::path& ordner) {
        deskriptor_ = zwischendateiAnlegen(ordner, pfad_);
        angelegt_ = deskriptor_ >= 0;
    }
    ~Zwischendatei() {
        if (deskriptor_ >= 0) dateiSchliessen(deskriptor_);
        // uebernommen_ becomes true only after a successful ersetzen; from then on the path names
        // the program, which must not be deleted.
        if (angelegt_ && !uebernommen_) {
            std::error_code egal;
            std::filesystem::remove(pfad_, egal);
        }
    }
    Zwischendatei(const Zwischendatei&) = delete;
    Zwischendatei& operator=(const Zwischendatei&) = delete;

    [[nodiscard]] int deskriptor() const { return deskriptor_; }
    [[nodiscard]] const std::filesystem::path& pfad() const { return pfad_; }

    // Executable like a program, on disk before the rename, then in the program's place.
    Status uebernehmen(const std::filesystem::path& programm) {
        // The order matters: set the mode, flush the data, then rename. The program path should
        // never name a file without its execute bit or without its data on disk.
        if (!ausfuehrbarMachen(deskriptor_)) return Fehler{systemfehler("Rechte setzen")};
        if (!dateiAufPlatte(deskriptor_)) return Fehler{systemfehler("Schreiben auf die Platte")};
#ifdef _WIN32
        // Windows does not rename a file that is still open.
        dateiSchliessen(deskriptor_);
        deskriptor_ = -1;
#endif
        auto ersetzt = ersetzen(pfad_, programm);
        if (!ersetzt) return ersetzt;
        uebernommen_ = true;
        return erfolg();
    }

private:
    std::filesystem::path pfad_;
    int deskriptor_ = -1;
    bool angelegt_ = false;
    bool uebernommen_ = false;
};

}  // namespace

// Json::parse with exceptions turned off marks bad text as discarded instead of throwing. The
// version is compared before the platforms are read, so an equal or lower version (comparison ≤ 0)
// gives an empty optional, not an error, even when the manifest has no entry for this platform.
Ergebnis<std::optional<Angebot>> manifestLesen(std::string_view text, std::string_view plattform,
                                               std::string_view laufendeVersion) {
    const std::string ungueltig = "Das Update-Manifest ist ungültig";
    Json manifest = Json::parse(text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return Fehler{ungueltig};
    std::string version = textFeld(manifest, "version");
    auto angeboten = versionLesen(version);
    auto laufend = versionLesen(laufendeVersion);
    if (!angeboten || !laufend) return Fehler{ungueltig + ": Version „" + version + "“"};
    if (versionVergleichen(*angeboten, *laufend) <= 0) return std::optional<Angebot>();

    auto plattformen = manifest.find("platforms");
    if (plattformen == manifest.end() || !plattformen->is_object()) return Fehler{ungueltig};
    auto eintrag = plattformen->find(plattform);
    if (eintrag == plattformen->end()) {
        return Fehler{"Das Update-Manifest hat keinen Eintrag für " + std::string(plattform)};
    }
    Angebot angebot{version,
                    std::string(plattform),
                    std::string(laufendeVersion),
                    textFeld(manifest, "pub_date"),
                    textFeld(manifest, "notes"),
                    textFeld(*eintrag, "url"),
                    textFeld(*eintrag, "signature"),
                    *eintrag};
    // An offer needs an https address and a signature that is not empty; a missing field reads as
    // "" and so fails here.
    if (!angebot.adresse.starts_with("https://") || angebot.signatur.empty()) return Fehler{ungueltig};
    return std::optional<Angebot>(std::move(angebot));
}

bool loopbackAdresse(std::string_view adresse) {
    constexpr std::string_view schema = "https://";
    if (!adresse.starts_with(schema)) return false;
    adresse.remove_prefix(schema.size());
    auto rechner = adresse.substr(0, adresse.find_first_of("/?#"));
    if (rechner.find('@') != std::string_view::npos) return false;
    // "[::1]" must end there or be followed by a port, so "[::1]x" is refused.
    if (rechner.starts_with("[::1]")) return rechner.size() == 5 || rechner[5] == ':';
    rechner = rechner.substr(0, rechner.find(':'));
    if (rechner == "localhost") return true;
    if (!rechner.starts_with("127.")) return false;
    int punkte = 0;
    for (char c : rechner) {
        if (c == '.')
            ++punkte;
        else if (c < '0' || c > '9')
            return false;
    }
    return punkte == 3;
}

Json angebotJson(const Angebot& angebot) {
    return Json{{"version", angebot.version},
                {"currentVersion", angebot.aktuelleVersion},
                {"date", angebot.datum.empty() ? Json(nullptr) : Json(angebot.datum)},
                {"body", angebot.notizen},
                {"rawJson", angebot.eintrag}};
}

std::string vertrauenswuerdigerKommentar(const Angebot& angebot) {
    return "kellvio " + angebot.version + " " + angebot.plattform;
}

Downloadgrenzen downloadgrenzen(std::uint64_t programmgroesse) {
    // 64 << 20 is 64 MiB. A 20 MiB program gets 80 MiB; a 10 MiB program, or one whose size is 0
    // because it is unknown, gets the 64 MiB floor.
    constexpr std::uint64_t mindestens = std::uint64_t{64} << 20;
    return {std::max(programmgroesse * 4, mindestens), std::chrono::minutes(15)};
}

Status installieren(Abrufer& abrufer, const MinisignSchluessel& schluessel, const Angebot& angebot,
                    const std::filesystem::path& programm, const Downloadgrenzen& grenzen) {
    if (programm.empty()) return Fehler{"Der Pfad des Programms ist unbekannt"};
    auto ordner = programm.parent_path();
#ifndef _WIN32
    // On Windows access() sees only the read-only attribute, not the folder's permissions;
    // there creating the temporary file below is the check.
    if (::access(ordner.c_str(), W_OK) != 0 && ohneSchreibrecht(errno)) return schreibgeschuetzt(ordner);
#endif
    auto signatur = minisignSignaturLesen(angebot.signatur);
    if (!signatur) return Fehler{signatur.fehler()};
    // Refused before the download; that the comment is really the maker's is shown by the
    // signature check after it.
    const std::string erwartet = vertrauenswuerdigerKommentar(angebot);
    if (const std::string& kommentar = signatur.wert().vertrauenswuerdig; kommentar != erwartet) {
        // Only printable ASCII of at most 80 characters from the signature is put into the
        // message; anything else is shown as a generic phrase.
        const bool lesbar =
            kommentar.size() <= 80 &&
            std::all_of(kommentar.begin(), kommentar.end(), [](char c) { return c >= ' ' && c <= '~'; });
        return Fehler{"Die Signatur gehört nicht zu diesem Update (signiert ist " +
                      (lesbar ? "„" + kommentar + "“" : std::string("ein anderer Kommentar")) +
                      ", erwartet „" + erwartet + "“)"};
    }

    // The temporary file is created only after the signature has been parsed and its comment
    // checked, so an offer that is refused leaves nothing on disk.
    Zwischendatei datei(ordner);
    if (datei.deskriptor() < 0) {
        // errno still holds the value from zwischendateiAnlegen, because nothing has run between
        // the constructor and this line.
        if (ohneSchreibrecht(errno)) return schreibgeschuetzt(ordner);
        return Fehler{systemfehler("Zwischendatei in " + ordner.string())};
    }
    if (auto geladen = abrufer.inDatei(angebot.adresse, datei.deskriptor(), grenzen); !geladen)
        return geladen;
    // The file is verified on disk after the download and before uebernehmen; on every early
    // return the destructor of datei deletes it.
    if (auto geprueft = minisignPruefen(schluessel, signatur.wert(), datei.pfad()); !geprueft)
        return geprueft;
    return datei.uebernehmen(programm);
}

void zwischendateienEntfernen(const std::filesystem::path& programm) {
    std::error_code fehler;
    // Passing an error_code makes every error end the loop quietly. An error from is_regular_file
    // also sets fehler and so stops the scan.
    for (std::filesystem::directory_iterator eintrag(programm.parent_path(), fehler), ende;
         !fehler && eintrag != ende; eintrag.increment(fehler)) {
        const std::string name = eintrag->path().filename().string();
        if (name.starts_with(zwischenPraefix) && eintrag->is_regular_file(fehler)) {
            std::error_code egal;  // one that cannot go now is tried again at the next start
            std::filesystem::remove(eintrag->path(), egal);
        }
    }
}

Aktualisierer::Aktualisierer(Aktualisierungseinstellungen einstellungen, Abrufer& abrufer,
                             std::filesystem::path programm)
    : einstellungen_(std::move(einstellungen)), abrufer_(abrufer), programm_(std::move(programm)) {
    // Leftovers are removed only when updates are set up and the program's path is known.
    if (!einstellungen_.manifestAdresse.empty() && !programm_.empty()) zwischendateienEntfernen(programm_);
}

Antwort Aktualisierer::pruefen() {
    if (einstellungen_.manifestAdresse.empty()) return Fehler{nichtEingerichtet};
    auto text = abrufer_.text(einstellungen_.manifestAdresse);
    if (!text) return Fehler{text.fehler()};
    auto angebot = manifestLesen(text.wert(), einstellungen_.plattform, einstellungen_.laufendeVersion);
    if (!angebot) return Fehler{angebot.fehler()};
    // The manifest is fetched without the lock; the lock is held only to store the result. An
    // empty result also replaces an earlier offer, so it withdraws that offer.
    std::lock_guard lock(sperre_);
    angebot_ = angebot.wert();
    return angebot_ ? angebotJson(*angebot_) : Json(nullptr);
}

Antwort Aktualisierer::installieren(const std::string& version) {
    if (einstellungen_.manifestAdresse.empty()) return Fehler{nichtEingerichtet};
    auto schluessel = minisignSchluesselLesen(einstellungen_.oeffentlicherSchluessel);
    if (!schluessel) return Fehler{schluessel.fehler()};
    Angebot angebot;
    {
        std::lock_guard lock(sperre_);
        // The version check and laeuft_ are tested together under one lock, so two calls cannot
        // both start. The offer is copied, and the download then runs without the lock.
        if (!angebot_ || angebot_->version != version)
            return Fehler{"Dieses Update wird nicht mehr angeboten"};
        if (laeuft_) return Fehler{"Ein Update wird bereits installiert"};
        laeuft_ = true;
        angebot = *angebot_;
    }
    std::error_code egal;
    // If the size cannot be read, 0 is used, and downloadgrenzen then gives the 64 MiB floor.
    const auto groesse = std::filesystem::file_size(programm_, egal);
    const Downloadgrenzen grenzen =
        einstellungen_.grenzen.value_or(downloadgrenzen(egal ? 0 : static_cast<std::uint64_t>(groesse)));
    // The kellvio:: qualification calls the free function rather than this member of the same
    // name.
    auto ergebnis = kellvio::installieren(abrufer_, schluessel.wert(), angebot, programm_, grenzen);
    std::lock_guard lock(sperre_);
    // laeuft_ is reset on success and on failure alike, so a failed install can be retried.
    laeuft_ = false;
    if (!ergebnis) return Fehler{ergebnis.fehler()};
    return Json(nullptr);
}

}  // namespace kellvio
