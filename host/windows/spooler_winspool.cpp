/*
 * Talks to the Windows print spooler through winspool: WinspoolSpooler lists local and connected
 * printers, reads the default printer's name and opens a printer by name into a WinspoolDrucker
 * that owns the handle until it is destroyed. Each variable-length query is made twice: once
 * without a buffer to learn the needed size, then into an Antwortpuffer of exactly that size. A
 * job's whole life runs over that one handle: auftragAnlegen starts a RAW document,
 * datenUebergeben writes it as a single page and closes it, and auftragLesen, auftragSuchen and
 * auftragLoeschen follow it. druckerzustandAus and auftragslageAus turn Windows' status bits into
 * the core's terms for both the list and a single opened printer.
 */
#include "spooler_winspool.hpp"

// clang-format off
#include <windows.h>
#include <winspool.h>
// clang-format on

#include <limits>
#include <type_traits>

#include "breit.hpp"

namespace kellvio::windows {

namespace {

// Deleter for Druckerhandle, so the handle from OpenPrinterW is closed exactly once, when its
// WinspoolDrucker goes away.
struct DruckerSchliessen {
    void operator()(HANDLE drucker) const { ClosePrinter(drucker); }
};
using Druckerhandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, DruckerSchliessen>;

// Room for one of winspool's variable-length answers. operator new aligns it for any of the
// INFO structures that lead such an answer.
struct Antwortpuffer {
    std::unique_ptr<std::byte[]> daten;
    // The byte count handed back to winspool as the buffer size; it equals the size the first,
    // sizing call reported.
    DWORD groesse = 0;

    explicit Antwortpuffer(DWORD bytes) : daten(std::make_unique<std::byte[]>(bytes)), groesse(bytes) {}
    [[nodiscard]] LPBYTE zeiger() const { return reinterpret_cast<LPBYTE>(daten.get()); }
    template <class T>
    [[nodiscard]] const T& als() const {
        // Only meaningful after a filling call succeeded. The strings the structure points to sit
        // in the same buffer, so the reference must not outlive the Antwortpuffer.
        return *reinterpret_cast<const T*>(daten.get());
    }
};

// A null string pointer from winspool becomes an empty string.
std::string text(const wchar_t* wert) { return wert != nullptr ? schmal(wert) : std::string(); }

// Windows 10 defines it; mingw-w64's winspool.h does not (yet).
#ifndef PRINTER_STATUS_SERVER_OFFLINE
#define PRINTER_STATUS_SERVER_OFFLINE 0x02000000
#endif

// Either bit alone is enough for a job to count as done.
constexpr DWORD kFertig = JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE;
constexpr DWORD kGescheitert = JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT |
                               JOB_STATUS_BLOCKED_DEVQ | JOB_STATUS_USER_INTERVENTION;

class WinspoolDrucker final : public Druckerzugang {
public:
    explicit WinspoolDrucker(Druckerhandle handle) : handle_(std::move(handle)) {}

    std::optional<Druckerzustand> zustand() override {
        DWORD noetig = 0;
        // The sizing call is expected to fail; only noetig matters. If it stays 0, not even the
        // size could be learned.
        GetPrinterW(handle_.get(), 2, nullptr, 0, &noetig);
        if (noetig == 0) return std::nullopt;
        Antwortpuffer puffer(noetig);
        if (!GetPrinterW(handle_.get(), 2, puffer.zeiger(), puffer.groesse, &noetig)) return std::nullopt;
        const auto& info = puffer.als<PRINTER_INFO_2W>();
        return druckerzustandAus(info.Status, info.Attributes);
    }

    std::optional<int> auftragAnlegen(const std::string& titel) override {
        auto name = breit(titel);
        if (!name) return std::nullopt;
        // RAW makes the spooler pass the bytes to the printer unchanged. The wide strings live in
        // locals because DOC_INFO_1W holds non-const pointers to them.
        std::wstring datentyp = L"RAW";
        DOC_INFO_1W dokument{name->data(), nullptr, datentyp.data()};
        const DWORD auftrag = StartDocPrinterW(handle_.get(), 1, reinterpret_cast<LPBYTE>(&dokument));
        // Job id 0 means StartDocPrinterW failed. Ids above INT_MAX are refused because the
        // interface uses int; 0x80000000 would otherwise turn negative.
        if (auftrag == 0 || auftrag > static_cast<DWORD>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return static_cast<int>(auftrag);
    }

    // All four calls always, in this order: a started document is always ended, so the spooler
    // never keeps a half-open job.
    bool datenUebergeben(int /*auftrag*/, std::span<const std::uint8_t> daten) override {
        // The return values of the page and document calls are not checked, so the closing calls
        // run even if an earlier one failed.
        StartPagePrinter(handle_.get());
        DWORD geschrieben = 0;
        // A span longer than a DWORD can count cannot go through one WritePrinter. Then nothing is
        // written, but the page and the document are still ended.
        const bool passt = daten.size() <= std::numeric_limits<DWORD>::max();
        const bool ok = passt && WritePrinter(handle_.get(), const_cast<std::uint8_t*>(daten.data()),
                                              static_cast<DWORD>(daten.size()), &geschrieben) != FALSE;
        EndPagePrinter(handle_.get());
        EndDocPrinter(handle_.get());
        // A short write counts as failure, even though WritePrinter itself succeeded.
        return ok && geschrieben == daten.size();
    }

    Auftragsstand auftragLesen(int auftrag) override {
        Auftragsstand stand;
        DWORD noetig = 0;
        GetJobW(handle_.get(), static_cast<DWORD>(auftrag), 1, nullptr, 0, &noetig);
        // The spooler forgets a job once it has gone to the printer.
        stand.lage = Auftragslage::Verschwunden;
        // Both a failed sizing call and a failed filling call leave the preset Verschwunden.
        if (noetig == 0) return stand;
        Antwortpuffer puffer(noetig);
        if (!GetJobW(handle_.get(), static_cast<DWORD>(auftrag), 1, puffer.zeiger(), puffer.groesse,
                     &noetig)) {
            return stand;
        }
        const auto& info = puffer.als<JOB_INFO_1W>();
        stand.lage = auftragslageAus(info.Status);
        stand.meldung = text(info.pStatus);
        return stand;
    }

    // Windows drops a job once it has printed (unless the queue keeps printed documents), so a
    // match here is mostly a job still waiting; a printed one usually reads as unknown.
    std::optional<int> auftragSuchen(const std::string& titel) override {
        auto gesucht = breit(titel);
        if (!gesucht) return std::nullopt;
        DWORD noetig = 0;
        DWORD anzahl = 0;
        // Starting at position 0 and asking for the most jobs a DWORD can count returns every
        // queued job.
        constexpr DWORD kAlle = std::numeric_limits<DWORD>::max();
        EnumJobsW(handle_.get(), 0, kAlle, 1, nullptr, 0, &noetig, &anzahl);
        if (noetig == 0) return std::nullopt;
        Antwortpuffer puffer(noetig);
        if (!EnumJobsW(handle_.get(), 0, kAlle, 1, puffer.zeiger(), puffer.groesse, &noetig, &anzahl))
            return std::nullopt;
        const auto* auftraege = reinterpret_cast<const JOB_INFO_1W*>(puffer.zeiger());
        std::optional<int> neuester;
        for (DWORD i = 0; i < anzahl; ++i) {
            const auto& auftrag = auftraege[i];
            // An exact comparison of the wide title with the document name; jobs with no name are
            // skipped.
            if (auftrag.pDocument == nullptr || *gesucht != auftrag.pDocument) continue;
            if (auftrag.JobId > static_cast<DWORD>(std::numeric_limits<int>::max())) continue;
            const int id = static_cast<int>(auftrag.JobId);
            // If several jobs carry the same title, the one with the highest id is returned.
            if (!neuester || id > *neuester) neuester = id;
        }
        return neuester;
    }

    void auftragLoeschen(int auftrag) override {
        // The result is ignored, so deleting a job that is already gone passes silently.
        SetJobW(handle_.get(), static_cast<DWORD>(auftrag), 0, nullptr, JOB_CONTROL_DELETE);
    }

private:
    Druckerhandle handle_;
};

}  // namespace

Druckerzustand druckerzustandAus(std::uint32_t status, std::uint32_t attribute) {
    Druckerzustand zustand;
    // Windows reports what the printer says now, not what an earlier job left behind.
    zustand.gruendeAktuell = true;
    // Readiness comes from the work-offline attribute, not from the status bits.
    zustand.nimmtAuftraege = (attribute & PRINTER_ATTRIBUTE_WORK_OFFLINE) == 0;
    zustand.angehalten = (status & PRINTER_STATUS_PAUSED) != 0;
    // Several reasons can be listed at once, in the order of the calls below. For example, status
    // PAPER_OUT together with OFFLINE gives "media-empty-error" and then "offline-report". A mask
    // of several bits adds its word once, however many of them are set.
    auto grund = [&](DWORD bits, const char* wort) {
        if ((status & bits) != 0) zustand.gruende.emplace_back(wort);
    };
    grund(PRINTER_STATUS_PAPER_OUT, "media-empty-error");
    grund(PRINTER_STATUS_DOOR_OPEN, "door-open-error");
    grund(PRINTER_STATUS_PAPER_JAM, "media-jam-error");
    grund(PRINTER_STATUS_OFFLINE | PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_SERVER_OFFLINE,
          "offline-report");
    grund(PRINTER_STATUS_ERROR | PRINTER_STATUS_PAPER_PROBLEM | PRINTER_STATUS_OUTPUT_BIN_FULL |
              PRINTER_STATUS_USER_INTERVENTION,
          "other-error");
    return zustand;
}

Auftragslage auftragslageAus(std::uint32_t status) {
    // Done is tested before failed, so a job with both PRINTED and ERROR set reads as Fertig.
    if ((status & kFertig) != 0) return Auftragslage::Fertig;
    if ((status & kGescheitert) != 0) return Auftragslage::Gescheitert;
    return Auftragslage::Laeuft;
}

Ergebnis<std::vector<Spoolerdrucker>> WinspoolSpooler::auflisten() {
    constexpr DWORD art = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD noetig = 0;
    DWORD anzahl = 0;
    EnumPrintersW(art, nullptr, 2, nullptr, 0, &noetig, &anzahl);
    std::vector<Spoolerdrucker> liste;
    // No printers at all means the sizing call reports nothing, and that gives an empty list
    // rather than an error.
    if (noetig == 0) return liste;
    Antwortpuffer puffer(noetig);
    if (!EnumPrintersW(art, nullptr, 2, puffer.zeiger(), puffer.groesse, &noetig, &anzahl)) {
        // GetLastError is read right after the failed filling call, before any other Windows call
        // can overwrite it.
        return Fehler{systemfehler(GetLastError())};
    }
    const auto* drucker = reinterpret_cast<const PRINTER_INFO_2W*>(puffer.zeiger());
    for (DWORD i = 0; i < anzahl; ++i) {
        liste.push_back({text(drucker[i].pPrinterName), text(drucker[i].pPortName),
                         druckerzustandAus(drucker[i].Status, drucker[i].Attributes)});
    }
    return liste;
}

std::optional<std::string> WinspoolSpooler::standardname() {
    DWORD laenge = 0;
    GetDefaultPrinterW(nullptr, &laenge);
    // The length counts characters including the terminating zero. A name of 7 characters reports
    // 8, and the string is then cut back to 7.
    if (laenge == 0) return std::nullopt;
    std::wstring name(laenge, L'\0');
    if (!GetDefaultPrinterW(name.data(), &laenge)) return std::nullopt;
    name.resize(wcsnlen(name.c_str(), name.size()));
    return schmal(name);
}

std::unique_ptr<Druckerzugang> WinspoolSpooler::oeffnen(const std::string& name) {
    auto breiterName = breit(name);
    // An empty or unconvertible name returns nullptr without asking Windows.
    if (!breiterName || breiterName->empty()) return nullptr;
    HANDLE roh = nullptr;
    if (!OpenPrinterW(breiterName->data(), &roh, nullptr)) return nullptr;
    return std::make_unique<WinspoolDrucker>(Druckerhandle(roh));
}

}  // namespace kellvio::windows
