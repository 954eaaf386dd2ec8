/*
 * Fetches a logo body into memory with one libcurl easy handle per call; the write callback
 * empfangen collects the body up to hoechstBytes. The HTTP status is judged before the transfer
 * result, so a server error reports its code. After that comes an exceeded size, then any other
 * curl failure.
 */
#include "logo_abruf.hpp"

#include <curl/curl.h>

#include <memory>

#include "curl_global.hpp"
#include "version.hpp"

namespace kellvio {

namespace {

const Fehler kNichtGeladen{"Logo konnte nicht geladen werden."};

// A deleter, so the easy handle is cleaned up on every return path.
struct CurlFreigabe {
    void operator()(CURL* griff) const { curl_easy_cleanup(griff); }
};
using CurlGriff = std::unique_ptr<CURL, CurlFreigabe>;

// State shared with the write callback through CURLOPT_WRITEDATA. zuGross records that the
// callback itself stopped the transfer.
struct Empfang {
    std::vector<std::uint8_t> daten;
    std::size_t hoechstBytes = 0;
    bool zuGross = false;
};

std::size_t empfangen(char* stueck, std::size_t groesse, std::size_t anzahl, void* ziel) {
    auto& empfang = *static_cast<Empfang*>(ziel);
    const std::size_t laenge = groesse * anzahl;
    // With a 10 MiB cap and 100 bytes short of it already held, a chunk of 16384 bytes is refused
    // whole and none of it is appended.
    if (empfang.daten.size() + laenge > empfang.hoechstBytes) {
        empfang.zuGross = true;
        return 0;  // anything but laenge makes curl stop the transfer
    }
    empfang.daten.insert(empfang.daten.end(), stueck, stueck + laenge);
    return laenge;
}

Fehler zuGross(const Abrufgrenzen& grenzen) {
    return Fehler{"Logo-Datei ist zu groß (mehr als " +
                  std::to_string(grenzen.hoechstBytes / (std::size_t{1024} * 1024)) + " MB)."};
}

}  // namespace

Ergebnis<std::vector<std::uint8_t>> logoHerunterladen(const std::string& url, const Abrufgrenzen& grenzen) {
    // A zero byte would cut the address short once it is passed as a C string.
    if (url.empty() || url.find('\0') != std::string::npos) return kNichtGeladen;
    if (!curlBereit()) return kNichtGeladen;
    CurlGriff griff(curl_easy_init());
    if (!griff) return kNichtGeladen;

    Empfang empfang{{}, grenzen.hoechstBytes, false};
    char fehlerText[CURL_ERROR_SIZE] = {};
    const std::string kennung = std::string("kellvio/") + programmVersion;
    CURL* c = griff.get();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, fehlerText);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(grenzen.frist.count()));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // The address comes from the Service: a file:// or other scheme must not read this PC's data.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // Stops early when the server declares a larger size. A body without a declared length is
    // caught by empfangen instead.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(grenzen.hoechstBytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, kennung.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &empfangen);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &empfang);
    if (curl_easy_setopt(c, CURLOPT_URL, url.c_str()) != CURLE_OK) return kNichtGeladen;

    const CURLcode ergebnis = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status == 0) return kNichtGeladen;  // invalid address, nothing sent, or no answer at all
    if (status < 200 || status > 299) {
        return Fehler{"Logo konnte nicht geladen werden (HTTP " + std::to_string(status) + ")."};
    }
    // Both size limits end here: the declared size (CURLE_FILESIZE_EXCEEDED) and the callback's
    // refusal, which curl reports as a write error.
    if (empfang.zuGross || ergebnis == CURLE_FILESIZE_EXCEEDED) return zuGross(grenzen);
    if (ergebnis != CURLE_OK) {
        // The error buffer holds curl's detailed text when it was filled; otherwise the generic
        // text for the code is used.
        const std::string text = fehlerText[0] != '\0' ? fehlerText : curl_easy_strerror(ergebnis);
        return Fehler{"Logo-Download abgebrochen: " + text};
    }
    return std::move(empfang.daten);
}

}  // namespace kellvio
