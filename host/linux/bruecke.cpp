#include "bruecke.hpp"

#include <string>
#include <string_view>

#include "befehle.hpp"
#include "seitenschutz.hpp"

namespace kellvio::linux {

namespace {

struct Brueckendaten {
    WebKitWebView* ansicht;
    const Befehlsregister* befehle;
};

// Only the program's own page may command the host. The message carries no frame of its own, so
// the view's main-frame address is checked, and the navigation policy keeps every frame of the
// view on kellvio://app/: no other page can reach the handler at all.
bool vonEigenerSeite(WebKitWebView* ansicht) {
    const char* uri = webkit_web_view_get_uri(ansicht);
    return uri != nullptr && eigeneSeite(uri);
}

void antworten(WebKitScriptMessageReply* antwort, JSCContext* kontext, const Antwort& ergebnis) {
    if (ergebnis.ok()) {
        // The registry already made every text valid UTF-8; replacing here too means dump() can
        // never throw on the way out.
        std::string text = ergebnis.wert().dump(-1, ' ', false, Json::error_handler_t::replace);
        JSCValue* wert = jsc_value_new_from_json(kontext, text.c_str());
        webkit_script_message_reply_return_value(antwort, wert);
        g_object_unref(wert);
    } else {
        webkit_script_message_reply_return_error_message(antwort, ergebnis.fehler().c_str());
    }
}

gboolean nachrichtEmpfangen(WebKitUserContentManager* /*verwalter*/, JSCValue* wert,
                            WebKitScriptMessageReply* antwort, gpointer zeiger) {
    auto* daten = static_cast<Brueckendaten*>(zeiger);
    if (!vonEigenerSeite(daten->ansicht)) {
        webkit_script_message_reply_return_error_message(antwort,
                                                         "Aufruf nur von der kellvio-Oberfläche erlaubt");
        return TRUE;
    }
    char* text = jsc_value_to_json(wert, 0);
    std::string nachricht = text != nullptr ? text : "";
    g_free(text);

    JSCContext* kontext = JSC_CONTEXT(g_object_ref(jsc_value_get_context(wert)));
    webkit_script_message_reply_ref(antwort);
    daten->befehle->textAusfuehren(nachricht, [antwort, kontext](const Antwort& ergebnis) {
        antworten(antwort, kontext, ergebnis);
        webkit_script_message_reply_unref(antwort);
        g_object_unref(kontext);
    });
    return TRUE;
}

}  // namespace

void brueckeVerbinden(WebKitWebView* ansicht, const Befehlsregister& befehle) {
    WebKitUserContentManager* verwalter = webkit_web_view_get_user_content_manager(ansicht);
    webkit_user_content_manager_register_script_message_handler_with_reply(verwalter, "kellvio", nullptr);
    auto* daten = new Brueckendaten{ansicht, &befehle};
    g_signal_connect_data(
        verwalter, "script-message-with-reply-received::kellvio", G_CALLBACK(nachrichtEmpfangen), daten,
        [](gpointer zeiger, GClosure*) { delete static_cast<Brueckendaten*>(zeiger); }, GConnectFlags{});
}

}  // namespace kellvio::linux
