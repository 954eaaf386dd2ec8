#include "tresilo.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <memory>

#include "curl_global.hpp"
#include "utf8.hpp"

namespace kellvio {

namespace {

using Uhr = std::chrono::steady_clock;

// A register answer larger than this is not a booking answer; reading stops and the body counts
// as unreadable, so a confused peer cannot fill the host's memory.
constexpr std::size_t kGroessterInhalt = std::size_t{8} * 1024 * 1024;

struct EasyLoeschen {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListeLoeschen {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, EasyLoeschen>;
using Kopfliste = std::unique_ptr<curl_slist, ListeLoeschen>;

bool kopfAnhaengen(Kopfliste& liste, const std::string& zeile) {
    curl_slist* neu = curl_slist_append(liste.get(), zeile.c_str());
    if (neu == nullptr) return false;
    (void)liste.release();
    liste.reset(neu);
    return true;
}

struct Verlauf {
    Uhr::time_point beginn = Uhr::now();
    std::optional<Uhr::time_point> kopfDa;
    TresiloFristen fristen;
    bool kopfFristAbgelaufen = false;
    bool inhaltAbgebrochen = false;
    std::string inhalt;
    CURL* easy = nullptr;
};

size_t kopfzeile(char* daten, size_t groesse, size_t anzahl, void* nutzer) {
    auto& v = *static_cast<Verlauf*>(nutzer);
    const std::string_view zeile(daten, groesse * anzahl);
    // A blank line ends a head; interim 1xx heads are followed by the real one.
    if (zeile == "\r\n" || zeile == "\n") {
        long status = 0;
        curl_easy_getinfo(v.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200) v.kopfDa = Uhr::now();
    }
    return groesse * anzahl;
}

size_t inhaltSchreiben(char* daten, size_t groesse, size_t anzahl, void* nutzer) {
    auto& v = *static_cast<Verlauf*>(nutzer);
    const size_t n = groesse * anzahl;
    if (v.inhalt.size() + n > kGroessterInhalt) {
        v.inhaltAbgebrochen = true;
        return CURL_WRITEFUNC_ERROR;
    }
    v.inhalt.append(daten, n);
    return n;
}

// libcurl has no time-out for "head arrived" of its own; this one is called at least about once
// a second while the transfer lives, also when nothing moves.
int fortschritt(void* nutzer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& v = *static_cast<Verlauf*>(nutzer);
    const auto jetzt = Uhr::now();
    if (!v.kopfDa) {
        if (jetzt - v.beginn < v.fristen.kopf) return 0;
        v.kopfFristAbgelaufen = true;
        return 1;
    }
    if (jetzt - *v.kopfDa < v.fristen.inhalt) return 0;
    v.inhaltAbgebrochen = true;
    return 1;
}

bool verbindungsfehler(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_OPERATION_TIMEDOUT: return true;
        default: return false;
    }
}

bool adresszeichen(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == ':';
}

// The key comes from the register; a line break in it would smuggle extra headers into requests.
bool schluesselSicher(std::string_view schluessel) {
    return std::none_of(schluessel.begin(), schluessel.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

// "." and ".." as a whole segment, also written with %2E as a server may decode it first.
bool punktsegment(std::string_view segment) {
    std::string klar;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%' && i + 2 < segment.size() && segment[i + 1] == '2' &&
            (segment[i + 2] == 'e' || segment[i + 2] == 'E')) {
            klar.push_back('.');
            i += 2;
        } else {
            klar.push_back(segment[i]);
        }
    }
    return klar == "." || klar == "..";
}

// The path goes out exactly as given (CURLOPT_PATH_AS_IS), so a dot segment would reach the
// register and could walk the request out of "/tresilo/" there; such paths are refused.
bool ohnePunktsegmente(std::string_view pfad) {
    pfad = pfad.substr(0, pfad.find_first_of("?#"));
    std::size_t anfang = 1;
    while (anfang <= pfad.size()) {
        const std::size_t ende = std::min(pfad.find('/', anfang), pfad.size());
        if (punktsegment(pfad.substr(anfang, ende - anfang))) return false;
        anfang = ende + 1;
    }
    return true;
}

}  // namespace

std::optional<Fehler> tresiloPruefen(std::string_view adresse, std::string_view pfad) {
    if (adresse.empty() || adresse.size() > 100 ||
        !std::all_of(adresse.begin(), adresse.end(), adresszeichen)) {
        return Fehler{std::string(kTresiloUngueltigeAdresse)};
    }
    if (pfad.size() < 9 || pfad.substr(0, 9) != "/tresilo/" || !ohnePunktsegmente(pfad))
        return Fehler{std::string(kTresiloUngueltigerPfad)};
    return std::nullopt;
}

Ergebnis<TresiloAntwort> tresiloAnfrage(const TresiloAnfrage& anfrage, const TresiloFristen& fristen) {
    if (auto fehler = tresiloPruefen(anfrage.adresse, anfrage.pfad)) return *fehler;
    if (anfrage.schluessel && !schluesselSicher(*anfrage.schluessel)) {
        return Fehler{std::string(kTresiloUngueltigerSchluessel)};
    }
    if (!curlBereit()) return Fehler{curl_easy_strerror(CURLE_FAILED_INIT)};
    Easy easy(curl_easy_init());
    if (!easy) return Fehler{curl_easy_strerror(CURLE_FAILED_INIT)};
    CURL* c = easy.get();

    Verlauf verlauf;
    verlauf.fristen = fristen;
    verlauf.easy = c;
    const std::string url = "http://" + anfrage.adresse + anfrage.pfad;
    std::array<char, CURL_ERROR_SIZE> fehlerpuffer{};

    Kopfliste koepfe;
    // No "Expect: 100-continue": a register that does not answer it would cost a second per booking.
    bool ok = kopfAnhaengen(koepfe, "Expect:");
    if (anfrage.inhalt) ok = ok && kopfAnhaengen(koepfe, "Content-Type: application/json; charset=utf-8");
    if (anfrage.schluessel) ok = ok && kopfAnhaengen(koepfe, "Authorization: Bearer " + *anfrage.schluessel);
    if (!ok) return Fehler{curl_easy_strerror(CURLE_OUT_OF_MEMORY)};

    CurlOptionen optionen(c);
    optionen.setzen(CURLOPT_ERRORBUFFER, fehlerpuffer.data())
        .setzen(CURLOPT_URL, url.c_str())
        .setzen(CURLOPT_PROTOCOLS_STR, "http")
        .setzen(CURLOPT_REDIR_PROTOCOLS_STR, "http")
        .setzen(CURLOPT_FOLLOWLOCATION, 0L)
        // Sent exactly as given (tresiloPruefen refused dot segments): curl would otherwise
        // resolve them itself and send a path other than the one asked for.
        .setzen(CURLOPT_PATH_AS_IS, 1L)
        // "" switches every proxy off, including http_proxy/ALL_PROXY from the environment.
        .setzen(CURLOPT_PROXY, "")
        .setzen(CURLOPT_NOPROXY, "*")
        .setzen(CURLOPT_NOSIGNAL, 1L)
        .setzen(CURLOPT_VERBOSE, 0L)
        .setzen(CURLOPT_FORBID_REUSE, 1L)
        .setzen(CURLOPT_FRESH_CONNECT, 1L)
        .setzen(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(fristen.verbinden.count()))
        .setzen(CURLOPT_HTTPHEADER, koepfe.get())
        .setzen(CURLOPT_HEADERFUNCTION, kopfzeile)
        .setzen(CURLOPT_HEADERDATA, &verlauf)
        .setzen(CURLOPT_WRITEFUNCTION, inhaltSchreiben)
        .setzen(CURLOPT_WRITEDATA, &verlauf)
        .setzen(CURLOPT_XFERINFOFUNCTION, fortschritt)
        .setzen(CURLOPT_XFERINFODATA, &verlauf)
        .setzen(CURLOPT_NOPROGRESS, 0L);
    if (anfrage.inhalt) {
        optionen.setzen(CURLOPT_POST, 1L)
            .setzen(CURLOPT_POSTFIELDS, anfrage.inhalt->data())
            .setzen(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(anfrage.inhalt->size()));
    }
    if (!optionen.ok()) return Fehler{std::string(kTresiloFehlgeschlagen) + optionen.beschreibung()};

    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (verlauf.kopfDa) {
        // Once the head is in, the exchange counts; a body that breaks off or runs late is empty.
        const bool gelesen = code == CURLE_OK && !verlauf.inhaltAbgebrochen;
        return TresiloAntwort{status, gelesen ? utf8Bereinigen(verlauf.inhalt) : std::string()};
    }
    if (verlauf.kopfFristAbgelaufen || verbindungsfehler(code))
        return Fehler{std::string(kTresiloNichtErreichbar)};
    const std::string beschreibung = fehlerpuffer[0] != '\0' ? fehlerpuffer.data() : curl_easy_strerror(code);
    return Fehler{std::string(kTresiloFehlgeschlagen) + beschreibung};
}

}  // namespace kellvio
