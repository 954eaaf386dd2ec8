#include "bruecke.hpp"

#include <string>
#include <string_view>

#include "befehle.hpp"
#include "ui_schema.hpp"

namespace kellvio::gtk {

namespace {

struct Brueckendaten {
    WebKitWebView* ansicht;
    const Befehlsregister* befehle;
};

// Only the program's own page may command the host; anything navigated elsewhere is refused.
bool vonEigenerSeite(WebKitWebView* ansicht) {
    const char* uri = webkit_web_view_get_uri(ansicht);
    return uri != nullptr && std::string_view(uri).starts_with(uiUrsprung);
}

void antworten(WebKitScriptMessageReply* antwort, JSCContext* kontext, const Antwort& ergebnis) {
    if (ergebnis.ok()) {
        std::string text = brueckenantwortText(ergebnis.wert());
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
    Json nachricht = text != nullptr ? brueckennachrichtLesen(text) : Json();
    g_free(text);

    JSCContext* kontext = JSC_CONTEXT(g_object_ref(jsc_value_get_context(wert)));
    webkit_script_message_reply_ref(antwort);
    daten->befehle->nachrichtAusfuehren(nachricht, [antwort, kontext](const Antwort& ergebnis) {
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

}  // namespace kellvio::gtk
