/*
 * Applies two WebKitGTK workarounds: one switches off a feature in the settings passed in, and the
 * other ends a view's web process and then loads the given address again.
 */
#include "webkit_umgehungen.hpp"

#include <cstring>

namespace kellvio::linux::umgehung {

void zeitgeberDrosselungAusschalten(WebKitSettings* einstellungen) {
    WebKitFeatureList* merkmale = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(merkmale); ++i) {
        WebKitFeature* merkmal = webkit_feature_list_get(merkmale, i);
        // Matches by identifier; if this WebKit lists no such feature, the settings stay
        // unchanged.
        if (std::strcmp(webkit_feature_get_identifier(merkmal), "HiddenPageDOMTimerThrottling") == 0) {
            webkit_settings_set_feature_enabled(einstellungen, merkmal, FALSE);
        }
    }
    webkit_feature_list_unref(merkmale);
}

void haengendeSeiteNeuLaden(WebKitWebView* ansicht, const char* adresse) {
    webkit_web_view_terminate_web_process(ansicht);
    webkit_web_view_load_uri(ansicht, adresse);
}

}  // namespace kellvio::linux::umgehung
