/*
 * Serves the UI files built into the program to WebKit under a custom scheme. uiSchemaRegistrieren
 * installs anfrageBeantworten as the handler. Each request's URI is stripped of the origin, query
 * and fragment and looked up by exact path. A match is answered from memory with its MIME type,
 * the content security policy and no-store, and anything else gets a not-found error.
 */
#include "ui_schema.hpp"

#include <cstring>
#include <string_view>

#include "ui_dateien.hpp"

namespace kellvio::linux {

namespace {

// Scripts only from the program itself; the Service, printers' web pages and logos may live anywhere.
constexpr const char* inhaltsrichtlinie =
    "default-src 'self'; connect-src 'self' ws: wss: http: https:; img-src 'self' data: https:; "
    "style-src 'self' 'unsafe-inline'";

// Linear search by exact, case-sensitive path; nullptr when nothing matches.
const UiDatei* dateiFinden(std::string_view pfad) {
    for (const auto& datei : uiDateien()) {
        if (pfad == datei.pfad) return &datei;
    }
    return nullptr;
}

void anfrageBeantworten(WebKitURISchemeRequest* anfrage, gpointer /*daten*/) {
    std::string_view uri = webkit_uri_scheme_request_get_uri(anfrage);
    std::string_view ursprung = uiUrsprung;
    const UiDatei* datei = nullptr;
    if (uri.substr(0, ursprung.size()) == ursprung) {
        auto pfad = uri.substr(ursprung.size());
        pfad = pfad.substr(0, pfad.find_first_of("?#"));
        datei = dateiFinden(pfad.empty() ? std::string_view("index.html") : pfad);
    }
    if (datei == nullptr) {
        GError* fehler = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Nicht gefunden: %s", uri.data());
        webkit_uri_scheme_request_finish_error(anfrage, fehler);
        g_error_free(fehler);
        return;
    }
    GInputStream* strom =
        g_memory_input_stream_new_from_data(datei->daten, static_cast<gssize>(datei->laenge), nullptr);
    WebKitURISchemeResponse* antwort =
        webkit_uri_scheme_response_new(strom, static_cast<gint64>(datei->laenge));
    webkit_uri_scheme_response_set_content_type(antwort, datei->mime);
    SoupMessageHeaders* koepfe = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(koepfe, "Content-Security-Policy", inhaltsrichtlinie);
    soup_message_headers_append(koepfe, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(antwort, koepfe);  // takes ownership of koepfe
    webkit_uri_scheme_request_finish_with_response(anfrage, antwort);
    g_object_unref(antwort);
    g_object_unref(strom);
}

}  // namespace

void uiSchemaRegistrieren(WebKitWebContext* kontext) {
    webkit_web_context_register_uri_scheme(kontext, "kellvio", anfrageBeantworten, nullptr, nullptr);
}

}  // namespace kellvio::linux
