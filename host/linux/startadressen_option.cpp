/*
 * Registers the two address options and, in handle-local-options, checks each one given and builds
 * the start page from uiStartseite and both results. An absent option counts as an empty string. A
 * refused one stops the start with status 2.
 */
#include "startadressen_option.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "protokoll.hpp"
#include "startadressen.hpp"
#include "ui_schema.hpp"

namespace kellvio::linux {

namespace {

// The checked address of one option: empty when not given, nothing when refused (already said why).
std::optional<std::string> optionLesen(GVariantDict* werte, const char* name,
                                       Ergebnis<std::string> (*pruefen)(std::string_view)) {
    const char* wert = nullptr;
    // An option that was not given returns an empty string, which is distinct from nullopt,
    // meaning refused.
    if (!g_variant_dict_lookup(werte, name, "&s", &wert)) return std::string();
    auto geprueft = pruefen(wert);
    if (!geprueft) {
        protokollZeile("kellvio startet nicht: " + geprueft.fehler());
        return std::nullopt;
    }
    return std::move(geprueft).wert();
}

gint lokaleOptionen(GApplication* /*anwendung*/, GVariantDict* werte, gpointer daten) {
    auto& optionen = *static_cast<Fensteroptionen*>(daten);
    auto dienst = optionLesen(werte, "dienst", dienstAdressePruefen);
    auto drucker = optionLesen(werte, "drucker", druckerAdressePruefen);
    // The reason was already logged by optionLesen; GApplication exits with this status.
    if (!dienst || !drucker) return 2;
    optionen.startseite = startseiteMitAdressen(uiStartseite, *dienst, *drucker);
    // Any negative value lets GApplication continue its default option handling.
    return -1;  // go on starting
}

}  // namespace

void startadressenEintragen(GApplication* anwendung, Fensteroptionen& optionen) {
    g_application_add_main_option(anwendung, "dienst", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_STRING,
                                  "Adresse des Dienstes auf diesem PC (Demo), z. B. ws://127.0.0.1:8080",
                                  "ADRESSE");
    g_application_add_main_option(anwendung, "drucker", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_STRING,
                                  "Bondrucker auf diesem PC (Demo), z. B. tcp:127.0.0.1:9100", "ADRESSE");
    // Only a pointer to optionen is stored, so the struct must stay alive until the signal fires.
    g_signal_connect(anwendung, "handle-local-options", G_CALLBACK(lokaleOptionen), &optionen);
}

}  // namespace kellvio::linux
