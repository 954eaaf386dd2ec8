#include "spooler_cups.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace kellvio::linux {

namespace {

// A hung cupsd must not hold a worker forever; every request gives up after this long.
constexpr double kAnfrageFrist = 15.0;
constexpr int kVerbindungsFrist = 5000;

struct HttpSchliessen {
    void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpSchliessen>;

struct IppLoeschen {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppLoeschen>;

int nichtMehrWarten(http_t* /*http*/, void* /*daten*/) { return 0; }

Http verbinden() {
    Http http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           kVerbindungsFrist, nullptr));
    if (http) httpSetTimeout(http.get(), kAnfrageFrist, nichtMehrWarten, nullptr);
    return http;
}

// What a user can act on when no cupsd answers (not installed, not running), instead of the
// socket's errno, which reads "Bad file descriptor" when the connection never came about.
constexpr const char* cupsNichtErreichbar =
    "Das Drucksystem CUPS ist auf diesem PC nicht erreichbar (nicht installiert oder nicht gestartet). "
    "Netzwerkdrucker per IP drucken trotzdem.";

std::string fehlerText(int code, const char* text) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
    return std::string(text != nullptr ? text : "") + " (0x" + hex + ")";
}

// CUPS refuses such names for queues, so no installed printer can carry them; refusing them here
// also keeps a typed name from reshaping the request path.
bool moeglicherQueueName(const std::string& name) {
    if (name.empty() || name.size() > 127) return false;
    for (unsigned char zeichen : name) {
        if (zeichen <= ' ' || zeichen == 0x7F || std::strchr("/\\?'\"#", zeichen) != nullptr) return false;
    }
    return true;
}

std::string druckerUri(const std::string& name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name.c_str());
    return uri;
}

std::string text(ipp_attribute_t* attr, int index) {
    const char* wert = ippGetString(attr, index, nullptr);
    return wert != nullptr ? wert : "";
}

const char* const kZustandsattribute[] = {"printer-name", "device-uri", "printer-state",
                                          "printer-state-reasons", "printer-is-accepting-jobs"};

void zustandsattributeAnfordern(ipp_t* anfrage) {
    ippAddStrings(anfrage, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kZustandsattribute)), nullptr, kZustandsattribute);
}

// Reads one printer's attributes, starting at attr, until the group ends.
Spoolerdrucker druckerLesen(ipp_t* antwort, ipp_attribute_t* attr, ipp_attribute_t** danach) {
    Spoolerdrucker drucker;
    for (; attr != nullptr && ippGetGroupTag(attr) == IPP_TAG_PRINTER; attr = ippNextAttribute(antwort)) {
        const char* name = ippGetName(attr);
        if (name == nullptr) continue;
        std::string_view schluessel(name);
        if (schluessel == "printer-name") {
            drucker.name = text(attr, 0);
        } else if (schluessel == "device-uri") {
            drucker.anschluss = text(attr, 0);
        } else if (schluessel == "printer-state") {
            const int zustand = ippGetInteger(attr, 0);
            drucker.zustand.angehalten = zustand == IPP_PSTATE_STOPPED;
            // Only a processing queue can carry current reasons; whether its job is still live
            // takes a look at the jobs (auftragInArbeit), which only the print path needs.
            drucker.zustand.gruendeAktuell = zustand == IPP_PSTATE_PROCESSING;
        } else if (schluessel == "printer-is-accepting-jobs") {
            drucker.zustand.nimmtAuftraege = ippGetBoolean(attr, 0) != 0;
        } else if (schluessel == "printer-state-reasons") {
            for (int i = 0; i < ippGetCount(attr); ++i) {
                std::string grund = text(attr, i);
                if (grund != "none") drucker.zustand.gruende.push_back(std::move(grund));
            }
        }
    }
    *danach = attr;
    return drucker;
}

// Whether a job of the queue is being printed right now; nullopt when cupsd did not answer.
// cupsd keeps a queue "processing" after a job was cancelled until that job's backend has ended,
// and meanwhile shows what the backend last reported; the cancelled job already counts as done.
std::optional<bool> auftragInArbeit(http_t* http, const std::string& name) {
    Ipp anfrage(ippNewRequest(IPP_OP_GET_JOBS));
    ippAddString(anfrage.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 druckerUri(name).c_str());
    ippAddString(anfrage.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    ippAddString(anfrage.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "job-state");
    Ipp antwort(cupsDoRequest(http, anfrage.release(), "/"));
    if (!antwort || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return std::nullopt;
    for (ipp_attribute_t* attr = ippFindAttribute(antwort.get(), "job-state", IPP_TAG_ENUM); attr != nullptr;
         attr = ippFindNextAttribute(antwort.get(), "job-state", IPP_TAG_ENUM)) {
        if (ippGetInteger(attr, 0) == IPP_JSTATE_PROCESSING) return true;
    }
    return false;
}

class CupsDrucker final : public Druckerzugang {
public:
    CupsDrucker(Http http, std::string name) : http_(std::move(http)), name_(std::move(name)) {}

    // The printer's attributes; nullopt with cupsLastError() set when the request failed.
    std::optional<Spoolerdrucker> abfragen() {
        Ipp anfrage(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
        ippAddString(anfrage.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     druckerUri(name_).c_str());
        zustandsattributeAnfordern(anfrage.get());
        Ipp antwort(cupsDoRequest(http_.get(), anfrage.release(), "/"));
        if (!antwort || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return std::nullopt;
        ipp_attribute_t* danach = nullptr;
        ipp_attribute_t* erstes = ippFirstAttribute(antwort.get());
        while (erstes != nullptr && ippGetGroupTag(erstes) != IPP_TAG_PRINTER)
            erstes = ippNextAttribute(antwort.get());
        Spoolerdrucker drucker = druckerLesen(antwort.get(), erstes, &danach);
        if (drucker.zustand.gruendeAktuell) {
            auto inArbeit = auftragInArbeit(http_.get(), name_);
            if (!inArbeit) return std::nullopt;
            drucker.zustand.gruendeAktuell = *inArbeit;
        }
        return drucker;
    }

    std::optional<Druckerzustand> zustand() override {
        auto drucker = abfragen();
        if (!drucker) return std::nullopt;
        return drucker->zustand;
    }

    std::optional<int> auftragAnlegen(const std::string& titel) override {
        int auftrag = cupsCreateJob(http_.get(), name_.c_str(), titel.c_str(), 0, nullptr);
        if (auftrag <= 0) return std::nullopt;
        return auftrag;
    }

    bool datenUebergeben(int auftrag, std::span<const std::uint8_t> daten) override {
        if (cupsStartDocument(http_.get(), name_.c_str(), auftrag, std::string(kAuftragsname).c_str(),
                              CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
            return false;
        }
        const bool geschrieben =
            daten.empty() || cupsWriteRequestData(http_.get(), reinterpret_cast<const char*>(daten.data()),
                                                  daten.size()) == HTTP_STATUS_CONTINUE;
        // Always finished, so the connection is left in a defined state even after a failed write.
        const bool abgeschlossen = cupsFinishDocument(http_.get(), name_.c_str()) == IPP_STATUS_OK;
        return geschrieben && abgeschlossen;
    }

    Auftragsstand auftragLesen(int auftrag) override {
        static const char* const attribute[] = {"job-state", "job-printer-state-message"};
        Ipp antwort = auftragsattribute(auftrag, attribute);
        Auftragsstand stand;
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            stand.lage = Auftragslage::Verschwunden;
            return stand;
        }
        // Any other failure says nothing about the job: keep watching, the time limit still holds.
        if (!antwort || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return stand;
        if (ipp_attribute_t* attr =
                ippFindAttribute(antwort.get(), "job-printer-state-message", IPP_TAG_TEXT)) {
            stand.meldung = text(attr, 0);
        }
        if (ipp_attribute_t* attr = ippFindAttribute(antwort.get(), "job-state", IPP_TAG_ENUM)) {
            switch (ippGetInteger(attr, 0)) {
                case IPP_JSTATE_COMPLETED: stand.lage = Auftragslage::Fertig; break;
                case IPP_JSTATE_CANCELED:
                case IPP_JSTATE_ABORTED: stand.lage = Auftragslage::Gescheitert; break;
                default: stand.lage = Auftragslage::Laeuft; break;
            }
        }
        return stand;
    }

    std::optional<int> auftragSuchen(const std::string& titel) override {
        // cupsd leaves most attributes of a finished job out of a job list once it has put the
        // job's record aside, the title among them; only a question about the one job brings them
        // back. So: the queue's job ids, then the newest of them one by one. A copy that lost its
        // answer in a restart is among the newest, since the restart prints it before anything new.
        Ipp anfrage(ippNewRequest(IPP_OP_GET_JOBS));
        ippAddString(anfrage.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     druckerUri(name_).c_str());
        ippAddString(anfrage.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddString(anfrage.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
        ippAddString(anfrage.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "job-id");
        Ipp antwort(cupsDoRequest(http_.get(), anfrage.release(), "/"));
        if (!antwort || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return std::nullopt;
        std::vector<int> ids;
        for (ipp_attribute_t* attr = ippFindAttribute(antwort.get(), "job-id", IPP_TAG_INTEGER);
             attr != nullptr; attr = ippFindNextAttribute(antwort.get(), "job-id", IPP_TAG_INTEGER)) {
            ids.push_back(ippGetInteger(attr, 0));
        }
        std::sort(ids.begin(), ids.end(), std::greater<>());
        if (ids.size() > kSuchtiefe) ids.resize(kSuchtiefe);
        for (int id : ids) {
            if (auftragstitelLesen(id) == titel) return id;
        }
        return std::nullopt;
    }

    void auftragLoeschen(int auftrag) override { cupsCancelJob2(http_.get(), name_.c_str(), auftrag, 0); }

private:
    // How many of the newest jobs a search looks at.
    static constexpr std::size_t kSuchtiefe = 20;

    // Get-Job-Attributes for one job of this printer; cupsLastError() tells how it went.
    template <std::size_t N>
    Ipp auftragsattribute(int auftrag, const char* const (&attribute)[N]) {
        Ipp anfrage(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
        ippAddString(anfrage.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     druckerUri(name_).c_str());
        ippAddInteger(anfrage.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", auftrag);
        ippAddString(anfrage.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddStrings(anfrage.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(N), nullptr, attribute);
        return Ipp(cupsDoRequest(http_.get(), anfrage.release(), "/"));
    }

    std::optional<std::string> auftragstitelLesen(int auftrag) {
        static const char* const attribute[] = {"job-name"};
        Ipp antwort = auftragsattribute(auftrag, attribute);
        if (!antwort || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return std::nullopt;
        ipp_attribute_t* attr = ippFindAttribute(antwort.get(), "job-name", IPP_TAG_NAME);
        if (attr == nullptr) return std::nullopt;
        return text(attr, 0);
    }

    Http http_;
    std::string name_;
};

}  // namespace

Ergebnis<std::vector<Spoolerdrucker>> CupsSpooler::auflisten() {
    Http http = verbinden();
    if (!http) return Fehler{cupsNichtErreichbar};
    Ipp anfrage(ippNewRequest(IPP_OP_CUPS_GET_PRINTERS));
    zustandsattributeAnfordern(anfrage.get());
    Ipp antwort(cupsDoRequest(http.get(), anfrage.release(), "/"));
    std::vector<Spoolerdrucker> liste;
    // cupsd answers "not found" when no printer is installed at all.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return liste;
    if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) return Fehler{cupsNichtErreichbar};
    if (!antwort || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return Fehler{fehlerText(cupsLastError(), cupsLastErrorString())};
    }
    ipp_attribute_t* attr = ippFirstAttribute(antwort.get());
    while (attr != nullptr) {
        if (ippGetGroupTag(attr) != IPP_TAG_PRINTER) {
            attr = ippNextAttribute(antwort.get());
            continue;
        }
        auto drucker = druckerLesen(antwort.get(), attr, &attr);
        if (!drucker.name.empty()) liste.push_back(std::move(drucker));
    }
    return liste;
}

std::optional<std::string> CupsSpooler::standardname() {
    Http http = verbinden();
    if (!http) return std::nullopt;
    // The user's default destination: lpoptions and LPDEST/PRINTER first, then cupsd's default.
    cups_dest_t* ziel = cupsGetNamedDest(http.get(), nullptr, nullptr);
    if (ziel == nullptr) return std::nullopt;
    std::string name = ziel->name;
    cupsFreeDests(1, ziel);
    return name;
}

std::unique_ptr<Druckerzugang> CupsSpooler::oeffnen(const std::string& name) {
    if (!moeglicherQueueName(name)) return nullptr;
    Http http = verbinden();
    if (!http) return nullptr;
    auto drucker = std::make_unique<CupsDrucker>(std::move(http), name);
    // Like opening a printer handle: only a printer the spooler knows can be opened.
    if (!drucker->abfragen() && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return nullptr;
    return drucker;
}

}  // namespace kellvio::linux
