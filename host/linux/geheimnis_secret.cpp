#include "geheimnis_secret.hpp"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kellvio::linux {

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
constexpr const char* stummText = "Der Schlüsselbund antwortet nicht – bitte erneut versuchen";

// D-Bus waits 25 s per call for a keyring daemon that hangs, and a read makes several calls.
constexpr std::chrono::seconds antwortFrist{5};
// Unlocking shows the desktop's password prompt: the user needs time to type.
constexpr std::chrono::seconds entsperrFrist{60};

// Cancels every call of one store operation once its time is up. The calls run on a worker
// thread; the cancellation comes from a thread of its own (GCancellable is thread-safe).
class Frist {
public:
    explicit Frist(std::chrono::seconds dauer) : abbruch_(g_cancellable_new()) {
        waechter_ = std::jthread([this, dauer](const std::stop_token& halt) {
            std::mutex sperre;
            std::condition_variable_any signal;
            std::unique_lock lock(sperre);
            signal.wait_for(lock, halt, dauer, [] { return false; });
            if (!halt.stop_requested()) g_cancellable_cancel(abbruch_);
        });
    }
    ~Frist() {
        waechter_ = {};  // stops and joins before the cancellable goes
        g_object_unref(abbruch_);
    }
    Frist(const Frist&) = delete;
    Frist& operator=(const Frist&) = delete;

    [[nodiscard]] GCancellable* abbruch() const { return abbruch_; }

private:
    GCancellable* abbruch_;
    std::jthread waechter_;
};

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

// Takes the error; the text is the library's or the bus's own, never a secret. A call the time
// limit cancelled says so in our words.
Fehler busFehler(const std::string& wozu, GError* fehler) {
    if (fehler != nullptr && g_error_matches(fehler, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(fehler);
        return Fehler{stummText};
    }
    std::string text = fehler != nullptr ? fehler->message : "unbekannter Fehler";
    if (fehler != nullptr) g_error_free(fehler);
    return Fehler{wozu + text};
}

// A fresh proxy and session for every call: nothing of the store lingers in the process, and a
// keyring daemon that was restarted in the meantime is simply found again.
Ergebnis<GZeiger<SecretService>> dienstOeffnen(GCancellable* abbruch) {
    GError* fehler = nullptr;
    SecretService* dienst =
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, abbruch, &fehler);
    if (dienst == nullptr) return busFehler("Schlüsselbund nicht erreichbar: ", fehler);
    return GZeiger<SecretService>(dienst);
}

// Asks the desktop to unlock the keyring; its own password prompt appears. True once unlocked.
bool entsperren(SecretService* dienst, SecretCollection* sammlung) {
    Frist frist(entsperrFrist);
    GList* objekte = g_list_append(nullptr, sammlung);
    GList* entsperrt = nullptr;
    GError* fehler = nullptr;
    secret_service_unlock_sync(dienst, objekte, frist.abbruch(), &entsperrt, &fehler);
    g_list_free(objekte);
    bool erfolgreich = entsperrt != nullptr;
    g_list_free_full(entsperrt, g_object_unref);
    if (fehler != nullptr) g_error_free(fehler);
    return erfolgreich && !secret_collection_get_locked(sammlung);
}

// The default keyring, unlocked. A locked keyring hides its items from a lookup without any
// error, so it has to be asked for explicitly; otherwise a stored key would look "not there".
// A locked one is first offered to the user to unlock.
Ergebnis<GZeiger<SecretCollection>> standardSammlung(SecretService* dienst, GCancellable* abbruch) {
    GError* fehler = nullptr;
    GZeiger<SecretCollection> sammlung(secret_collection_for_alias_sync(
        dienst, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, abbruch, &fehler));
    if (fehler != nullptr) return busFehler("Schlüsselbund nicht erreichbar: ", fehler);
    if (!sammlung) return Fehler{"Kein Schlüsselbund vorhanden – bitte einen Standard-Schlüsselbund anlegen"};
    if (secret_collection_get_locked(sammlung.get()) && !entsperren(dienst, sammlung.get())) {
        return Fehler{gesperrtText};
    }
    return sammlung;
}

struct Zugang {
    GZeiger<SecretService> dienst;
    GZeiger<SecretCollection> sammlung;
};

Ergebnis<Zugang> zugangOeffnen(GCancellable* abbruch) {
    auto dienst = dienstOeffnen(abbruch);
    if (!dienst) return Fehler{dienst.fehler()};
    auto sammlung = standardSammlung(dienst.wert().get(), abbruch);
    if (!sammlung) return Fehler{sammlung.fehler()};
    return Zugang{std::move(dienst).wert(), std::move(sammlung).wert()};
}

// Only in the collection the store writes to: a stale copy in another keyring is never read.
Ergebnis<Eintraege> suchen(SecretCollection* sammlung, const std::string& name, SecretSearchFlags art,
                           GCancellable* abbruch) {
    GError* fehler = nullptr;
    auto gesucht = merkmale(name);
    GList* treffer = secret_collection_search_sync(sammlung, schema(), gesucht.get(), art, abbruch, &fehler);
    if (fehler != nullptr) return busFehler("Schlüsselbund nicht erreichbar: ", fehler);
    return Eintraege(treffer);
}

}  // namespace

Ergebnis<std::optional<std::string>> SecretSpeicher::lesen(const std::string& name) {
    Frist frist(antwortFrist);
    auto zugang = zugangOeffnen(frist.abbruch());
    if (!zugang) return Fehler{zugang.fehler()};
    auto treffer = suchen(zugang.wert().sammlung.get(), name,
                          static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                          frist.abbruch());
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
    Frist frist(antwortFrist);
    auto zugang = zugangOeffnen(frist.abbruch());
    if (!zugang) return Fehler{zugang.fehler()};
    std::unique_ptr<SecretValue, WertFreigabe> inhalt(
        secret_value_new(wert.data(), static_cast<gssize>(wert.size()), "text/plain"));
    auto gesucht = merkmale(name);
    std::string bezeichnung = geheimnisBezeichnung(name);
    GError* fehler = nullptr;
    GZeiger<SecretItem> eintrag(
        secret_item_create_sync(zugang.wert().sammlung.get(), schema(), gesucht.get(), bezeichnung.c_str(),
                                inhalt.get(), SECRET_ITEM_CREATE_REPLACE, frist.abbruch(), &fehler));
    if (!eintrag) return busFehler("Geheimnis konnte nicht gespeichert werden: ", fehler);
    return erfolg();
}

Status SecretSpeicher::entfernen(const std::string& name) {
    Frist frist(antwortFrist);
    auto zugang = zugangOeffnen(frist.abbruch());
    if (!zugang) return Fehler{zugang.fehler()};
    auto treffer = suchen(zugang.wert().sammlung.get(), name, SECRET_SEARCH_ALL, frist.abbruch());
    if (!treffer) return Fehler{treffer.fehler()};
    for (GList* e = treffer.wert().get(); e != nullptr; e = e->next) {
        if (secret_item_get_locked(SECRET_ITEM(e->data))) return Fehler{gesperrtText};
    }
    for (GList* e = treffer.wert().get(); e != nullptr; e = e->next) {
        GError* fehler = nullptr;
        if (!secret_item_delete_sync(SECRET_ITEM(e->data), frist.abbruch(), &fehler)) {
            return busFehler("Geheimnis konnte nicht entfernt werden: ", fehler);
        }
    }
    return erfolg();
}

}  // namespace kellvio::linux
