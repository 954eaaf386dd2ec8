/*
 * Installs two handlers on a WebKit view. The policy handler lets a navigation through only when
 * its address starts with uiUrsprung, refuses every new window and logs each refusal. The
 * termination handler schedules a reload of the start page after a pause chosen by a
 * Neustartbremse. The start page lives on the view as object data, and each connection owns its
 * own Neustartbremse, so the delayed reload needs only the view.
 */
#include "seitenschutz.hpp"

#include <chrono>
#include <string>

#include "neustartbremse.hpp"
#include "protokoll.hpp"
#include "ui_schema.hpp"
#include "utf8.hpp"

namespace kellvio::linux {

namespace {

// The view carries the page a crash reloads, so the delayed reload needs nothing but the view.
constexpr const char* startseiteSchluessel = "kellvio-startseite";

void abgewiesen(const char* was, const char* adresse) {
    protokollZeile(std::string(was) + " abgewiesen: " + auszug(adresse != nullptr ? adresse : "", 120));
}

gboolean richtlinieEntscheiden(WebKitWebView* /*ansicht*/, WebKitPolicyDecision* entscheidung,
                               WebKitPolicyDecisionType art, gpointer /*daten*/) {
    if (art == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the default handles downloads
    WebKitNavigationAction* aktion = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(entscheidung));
    // The address may be null; both abgewiesen and the check below allow for that.
    const char* adresse = webkit_uri_request_get_uri(webkit_navigation_action_get_request(aktion));
    if (art == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        abgewiesen("Neues Fenster", adresse);
        webkit_policy_decision_ignore(entscheidung);
        return TRUE;
    }
    // Navigation actions come for the main frame and for every sub-frame alike.
    if (adresse != nullptr && eigeneSeite(adresse)) {
        webkit_policy_decision_use(entscheidung);
    } else {
        abgewiesen("Navigation", adresse);
        webkit_policy_decision_ignore(entscheidung);
    }
    // TRUE tells WebKit the decision was taken here, so no default handler decides it again.
    return TRUE;
}

const char* grundText(WebKitWebProcessTerminationReason grund) {
    switch (grund) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "abgestürzt";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "Speichergrenze überschritten";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "beendet";
    }
    // Reached only for a reason outside the three listed cases.
    return "beendet";
}

void webProzessBeendet(WebKitWebView* ansicht, WebKitWebProcessTerminationReason grund, gpointer daten) {
    // Our own watchdog ends the process on purpose and loads the page itself.
    if (grund == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    // daten is the Neustartbremse allocated for this signal connection in seitenschutzEinrichten.
    auto& bremse = *static_cast<Neustartbremse*>(daten);
    auto warten = bremse.wartezeit(std::chrono::steady_clock::now());
    protokollZeile(std::string("Oberfläche ") + grundText(grund) + " – wird neu geladen");
    // The pause's count is used as milliseconds. The timeout holds its own reference on the view,
    // dropped by g_object_unref once the source is removed, so the view still exists when the
    // reload runs.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(warten.count()),
        [](gpointer zeiger) -> gboolean {
            auto* seite = static_cast<const char*>(g_object_get_data(G_OBJECT(zeiger), startseiteSchluessel));
            webkit_web_view_load_uri(WEBKIT_WEB_VIEW(zeiger), seite);
            return G_SOURCE_REMOVE;
        },
        g_object_ref(ansicht), g_object_unref);
}

}  // namespace

bool eigeneSeite(std::string_view adresse) { return adresse.starts_with(uiUrsprung); }

void seitenschutzEinrichten(WebKitWebView* ansicht, const std::string& startseite) {
    g_signal_connect(ansicht, "decide-policy", G_CALLBACK(richtlinieEntscheiden), nullptr);
    // The view owns a copy of the start page, which g_free releases when the view is finalized or
    // the data is replaced.
    g_object_set_data_full(G_OBJECT(ansicht), startseiteSchluessel, g_strdup(startseite.c_str()), g_free);
    // Each call creates its own Neustartbremse, which the destroy notifier deletes when the
    // handler is disconnected.
    g_signal_connect_data(
        ansicht, "web-process-terminated", G_CALLBACK(webProzessBeendet), new Neustartbremse(),
        [](gpointer daten, GClosure*) { delete static_cast<Neustartbremse*>(daten); }, GConnectFlags{});
}

}  // namespace kellvio::linux
