#include "geheimnis_secret.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <vector>

namespace kellvio::gtk {

namespace {

struct GObjektFreigabe {
    void operator()(gpointer objekt) const {
        if (objekt != nullptr) g_object_unref(objekt);
    }
};
template <class T>
using GZeiger = std::unique_ptr<T, GObjektFreigabe>;

struct TabellenFreigabe {
    void operator()(GHashTable* tabelle) const { g_hash_table_unref(tabelle); }
};
using Merkmale = std::unique_ptr<GHashTable, TabellenFreigabe>;

struct WertFreigabe {
    void operator()(SecretValue* wert) const { secret_value_unref(wert); }
};

struct ListenFreigabe {
    void operator()(GList* liste) const { g_list_free_full(liste, g_object_unref); }
};
using Eintraege = std::unique_ptr<GList, ListenFreigabe>;

constexpr const char* gesperrtText = "Der Schlüsselbund ist gesperrt – bitte entsperren und erneut versuchen";

const SecretSchema* schema() {
    static const SecretSchema beschreibung = [] {
        SecretSchema s{};
        s.name = "de.kellvio.station.Geheimnis";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &beschreibung;
}

Merkmale merkmale(const std::string& name) {
    std::string dienst(geheimnisDienst);
    return Merkmale(
        secret_attributes_build(schema(), "name", name.c_str(), "service", dienst.c_str(), nullptr));
}

// Takes the error; the text is the library's or the bus's own, never a secret.
std::string fehlerText(GError* fehler) {
    std::string text = fehler != nullptr ? fehler->message : "unbekannter Fehler";
    if (fehler != nullptr) g_error_free(fehler);
    return text;
}

// A fresh proxy and session for every call: nothing of the store lingers in the process, and a
// keyring daemon that was restarted in the meantime is simply found again.
Ergebnis<GZeiger<SecretService>> dienstOeffnen() {
    GError* fehler = nullptr;
    SecretService* dienst =
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &fehler);
    if (dienst == nullptr) return Fehler{"Schlüsselbund nicht erreichbar: " + fehlerText(fehler)};
    return GZeiger<SecretService>(dienst);
}

// The default keyring, unlocked. A locked keyring hides its items from a lookup without any
// error, so it has to be asked for explicitly; otherwise a stored key would look "not there".
Ergebnis<GZeiger<SecretCollection>> standardSammlung(SecretService* dienst) {
    GError* fehler = nullptr;
    GZeiger<SecretCollection> sammlung(secret_collection_for_alias_sync(
        dienst, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &fehler));
    if (fehler != nullptr) return Fehler{"Schlüsselbund nicht erreichbar: " + fehlerText(fehler)};
    if (!sammlung) return Fehler{"Kein Schlüsselbund vorhanden – bitte einen Standard-Schlüsselbund anlegen"};
    if (secret_collection_get_locked(sammlung.get())) return Fehler{gesperrtText};
    return sammlung;
}

struct Zugang {
    GZeiger<SecretService> dienst;
    GZeiger<SecretCollection> sammlung;
};

Ergebnis<Zugang> zugangOeffnen() {
    auto dienst = dienstOeffnen();
    if (!dienst) return Fehler{dienst.fehler()};
    auto sammlung = standardSammlung(dienst.wert().get());
    if (!sammlung) return Fehler{sammlung.fehler()};
    return Zugang{std::move(dienst).wert(), std::move(sammlung).wert()};
}

Ergebnis<Eintraege> suchen(SecretService* dienst, const std::string& name, SecretSearchFlags art) {
    GError* fehler = nullptr;
    auto gesucht = merkmale(name);
    GList* treffer = secret_service_search_sync(dienst, schema(), gesucht.get(), art, nullptr, &fehler);
    if (fehler != nullptr) return Fehler{"Schlüsselbund nicht erreichbar: " + fehlerText(fehler)};
    return Eintraege(treffer);
}

}  // namespace

Ergebnis<std::optional<std::string>> SecretSpeicher::lesen(const std::string& name) {
    auto zugang = zugangOeffnen();
    if (!zugang) return Fehler{zugang.fehler()};
    auto treffer = suchen(zugang.wert().dienst.get(), name,
                          static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS));
    if (!treffer) return Fehler{treffer.fehler()};
    bool gesperrtGefunden = false;
    for (GList* e = treffer.wert().get(); e != nullptr; e = e->next) {
        auto* eintrag = SECRET_ITEM(e->data);
        if (secret_item_get_locked(eintrag)) {
            gesperrtGefunden = true;
            continue;
        }
        std::unique_ptr<SecretValue, WertFreigabe> wert(secret_item_get_secret(eintrag));
        if (!wert) return Fehler{"Geheimnis konnte nicht gelesen werden"};
        gsize laenge = 0;
        const gchar* daten = secret_value_get(wert.get(), &laenge);
        return std::optional<std::string>(std::string(daten, laenge));
    }
    if (gesperrtGefunden) return Fehler{gesperrtText};
    return std::optional<std::string>();
}

Status SecretSpeicher::schreiben(const std::string& name, const std::string& wert) {
    auto zugang = zugangOeffnen();
    if (!zugang) return Fehler{zugang.fehler()};
    std::unique_ptr<SecretValue, WertFreigabe> inhalt(
        secret_value_new(wert.data(), static_cast<gssize>(wert.size()), "text/plain"));
    auto gesucht = merkmale(name);
    std::string bezeichnung = geheimnisBezeichnung(name);
    GError* fehler = nullptr;
    GZeiger<SecretItem> eintrag(secret_item_create_sync(zugang.wert().sammlung.get(), schema(), gesucht.get(),
                                                        bezeichnung.c_str(), inhalt.get(),
                                                        SECRET_ITEM_CREATE_REPLACE, nullptr, &fehler));
    if (!eintrag) return Fehler{"Geheimnis konnte nicht gespeichert werden: " + fehlerText(fehler)};
    return erfolg();
}

Status SecretSpeicher::entfernen(const std::string& name) {
    auto zugang = zugangOeffnen();
    if (!zugang) return Fehler{zugang.fehler()};
    auto treffer = suchen(zugang.wert().dienst.get(), name, SECRET_SEARCH_ALL);
    if (!treffer) return Fehler{treffer.fehler()};
    for (GList* e = treffer.wert().get(); e != nullptr; e = e->next) {
        if (secret_item_get_locked(SECRET_ITEM(e->data))) return Fehler{gesperrtText};
    }
    for (GList* e = treffer.wert().get(); e != nullptr; e = e->next) {
        GError* fehler = nullptr;
        if (!secret_item_delete_sync(SECRET_ITEM(e->data), nullptr, &fehler)) {
            return Fehler{"Geheimnis konnte nicht entfernt werden: " + fehlerText(fehler)};
        }
    }
    return erfolg();
}

}  // namespace kellvio::gtk
