/*
 * Fetches over HTTPS with libcurl for the updater. oeffnen builds a fresh easy handle with the
 * shared settings. text and inDatei each add their own write callback, target and time limit, run
 * the transfer on the calling thread, and turn the outcome into a Fehler through auswerten. Each
 * write callback refuses data past its size limit by returning 0, which makes curl stop with a
 * write error. The callers therefore check the zuGross flag before the curl code, so the size
 * message wins.
 */
#include "abrufer_curl.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "curl_global.hpp"

namespace kellvio::linux {

namespace {

constexpr long verbindungsfrist = 15;  // seconds to connect and finish TLS
constexpr long manifestfrist = 30;     // seconds for the whole manifest
constexpr long stillstandsfrist = 30;  // seconds below the minimum rate end a download
constexpr long mindestrate = 512;      // bytes per second
// 1 << 20 is 1,048,576 bytes.
constexpr std::size_t manifestGrenze = 1 << 20;

struct CurlFrei {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Handle = std::unique_ptr<CURL, CurlFrei>;

struct Textziel {
    std::string text;
    bool zuGross = false;
};

size_t inText(char* daten, size_t groesse, size_t anzahl, void* ziel) {
    auto& t = *static_cast<Textziel*>(ziel);
    // A 900,000-byte text plus a 200,000-byte chunk passes the limit, so nothing of that chunk is
    // kept.
    if (t.text.size() + groesse * anzahl > manifestGrenze) {
        t.zuGross = true;
        return 0;
    }
    t.text.append(daten, groesse * anzahl);
    return groesse * anzahl;
}

struct Dateiziel {
    int deskriptor = -1;
    std::uint64_t geschrieben = 0;
    std::uint64_t grenze = 0;
    bool zuGross = false;
};

size_t inDeskriptor(char* daten, size_t groesse, size_t anzahl, void* ziel) {
    auto& d = *static_cast<Dateiziel*>(ziel);
    size_t rest = groesse * anzahl;
    // The check counts what the transfer delivers: with grenze 1000 and 900 bytes written, a
    // 200-byte chunk is refused.
    if (d.geschrieben + rest > d.grenze) {
        d.zuGross = true;
        return 0;
    }
    d.geschrieben += rest;
    const int deskriptor = d.deskriptor;
    // write may take only part of the chunk, so the loop continues from where it stopped until all
    // of it is on disk.
    while (rest > 0) {
        ssize_t geschrieben = ::write(deskriptor, daten, rest);
        if (geschrieben <= 0) return 0;  // curl ends the transfer with a write error
        daten += geschrieben;
        rest -= static_cast<size_t>(geschrieben);
    }
    return groesse * anzahl;
}

Handle oeffnen(const std::string& adresse, const std::optional<std::string>& zertifikate) {
    if (!curlBereit()) return nullptr;
    Handle handle(curl_easy_init());
    if (!handle) return nullptr;
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, adresse.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // HTTP statuses of 400 and above become CURLE_HTTP_RETURNED_ERROR, which auswerten turns into
    // a message that includes the status.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for its timeouts, which matters when it runs outside the
    // main thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, verbindungsfrist);
    // Below 512 bytes per second for 30 seconds, the transfer ends with CURLE_OPERATION_TIMEDOUT.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, mindestrate);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stillstandsfrist);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "kellvio-Aktualisierung");
    if (zertifikate) curl_easy_setopt(h, CURLOPT_CAINFO, zertifikate->c_str());
    return handle;
}

Status auswerten(CURL* handle, CURLcode code) {
    if (code == CURLE_OK) return erfolg();
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        return Fehler{"Der Update-Server antwortet mit HTTP " + std::to_string(status)};
    }
    if (code == CURLE_PARTIAL_FILE) return Fehler{"Der Download ist unvollständig"};
    if (code == CURLE_OPERATION_TIMEDOUT) return Fehler{"Der Update-Server antwortet nicht"};
    return Fehler{std::string("Der Update-Server ist nicht erreichbar: ") + curl_easy_strerror(code)};
}

Status ausfuehren(CURL* handle) { return auswerten(handle, curl_easy_perform(handle)); }

const char* const keinHandle = "Die Verbindung zum Update-Server konnte nicht vorbereitet werden";

}  // namespace

CurlAbrufer::CurlAbrufer(std::optional<std::string> zertifikate) : zertifikate_(std::move(zertifikate)) {}

Ergebnis<std::string> CurlAbrufer::text(const std::string& adresse) {
    Handle handle = oeffnen(adresse, zertifikate_);
    if (!handle) return Fehler{keinHandle};
    Textziel ziel;
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, manifestfrist);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, inText);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &ziel);
    auto status = ausfuehren(handle.get());
    // Checked before the status, because the refused chunk also makes the transfer fail.
    if (ziel.zuGross) return Fehler{"Das Update-Manifest ist zu groß"};
    if (!status) return Fehler{status.fehler()};
    return std::move(ziel.text);
}

Status CurlAbrufer::inDatei(const std::string& adresse, int dateideskriptor, const Downloadgrenzen& grenzen) {
    Handle handle = oeffnen(adresse, zertifikate_);
    if (!handle) return Fehler{keinHandle};
    Dateiziel ziel{dateideskriptor, 0, grenzen.hoechstBytes};
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, inDeskriptor);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &ziel);
    // An announced length beyond the limit is refused before the first byte.
    curl_easy_setopt(handle.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(grenzen.hoechstBytes));
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(grenzen.frist.count()));
    const auto beginn = std::chrono::steady_clock::now();
    const CURLcode code = curl_easy_perform(handle.get());
    if (ziel.zuGross || code == CURLE_FILESIZE_EXCEEDED) {
        // Rounded up to whole megabytes: a limit of 1,500,000 bytes shows as 2 MB.
        return Fehler{"Der Download wurde abgebrochen: größer als erlaubt (" +
                      std::to_string((grenzen.hoechstBytes + 999999) / 1000000) + " MB)"};
    }
    // CURLE_OPERATION_TIMEDOUT also comes from the connect and stall limits. Only when the whole
    // frist has passed is it reported as too long; otherwise auswerten reports that the server
    // does not answer.
    if (code == CURLE_OPERATION_TIMEDOUT && std::chrono::steady_clock::now() - beginn >= grenzen.frist) {
        // Rounded up to whole seconds: a frist of 2,500 ms shows as 3 s.
        return Fehler{"Der Download wurde abgebrochen: dauerte länger als erlaubt (" +
                      std::to_string((grenzen.frist.count() + 999) / 1000) + " s)"};
    }
    return auswerten(handle.get(), code);
}

}  // namespace kellvio::linux
