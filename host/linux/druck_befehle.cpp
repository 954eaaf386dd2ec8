/*
 * Registers the printing commands with the command registry, each with typed arguments and each
 * run on the worker pool. Handlers build a fresh CUPS spooler, clock or socket network per call
 * and pass the arguments to the shared print functions. They turn the resulting Status into an
 * answer: JSON null on success, otherwise the error text. Network printing and checking share the
 * caller's status memory, and both printing paths share the hand-over counter.
 */
#include "druck_befehle.hpp"

#include "befehle.hpp"
#include "druck_spooler.hpp"
#include "netzdruck.hpp"
#include "spooler_cups.hpp"
#include "suchnetz_sockel.hpp"
#include "uebergaben.hpp"

namespace kellvio::linux {

namespace {

// A successful Status carries no value, so the page receives null rather than an object.
Antwort alsAntwort(const Status& status) {
    if (!status) return Fehler{status.fehler()};
    return Json(nullptr);
}

Antwort druckerListeAusfuehren(const Argumente& /*argumente*/) {
    CupsSpooler spooler;
    return druckerListe(spooler);
}

Antwort spoolerDruckenAusfuehren(const Argumente& argumente, Uebergaben& uebergaben) {
    CupsSpooler spooler;
    Echtzeit takt;
    // The spooler gets the hand-over counter itself, while the "kennung" argument may be null.
    return alsAntwort(spoolerDrucken(spooler, takt, argumente.text("name"), argumente.text("daten"),
                                     argumente.textOderNull("kennung"), &uebergaben));
}

Antwort spoolerPruefenAusfuehren(const Argumente& argumente) {
    CupsSpooler spooler;
    return alsAntwort(spoolerPruefen(spooler, argumente.text("name")));
}

// A raw TCP printer keeps no job: the whole exchange is the hand-over.
Antwort netzDruckenAusfuehren(const Argumente& argumente, Uebergaben& uebergaben,
                              Statusgedaechtnis& antworten) {
    // The mark is held for the whole exchange, so the quit waits for it; when it is refused, no
    // connection is opened.
    Uebergaben::Marke marke(uebergaben);
    if (!marke.zugelassen()) return Fehler{std::string(kUebergabeBeimBeenden)};
    return alsAntwort(
        netzDrucken(argumente.text("host"), argumente.u16("port"), argumente.text("daten"), &antworten));
}

Antwort netzPruefenAusfuehren(const Argumente& argumente, Statusgedaechtnis& antworten) {
    return alsAntwort(netzPruefen(argumente.text("host"), argumente.u16("port"), &antworten));
}

Antwort suchenAusfuehren(const Argumente& argumente) {
    SockelSuchnetz netz;
    return Json(druckerSuchen(argumente.u16("port"), netz));
}

}  // namespace

// Spooler, sockets and the search all wait on devices, so every one runs on the worker pool.
void druckBefehleEintragen(Befehlsregister& befehle, Uebergaben& uebergaben, Statusgedaechtnis& antworten) {
    befehle.eintragen({"drucker_liste", {}, Faden::Arbeiter, druckerListeAusfuehren});
    // The lambdas capture by reference: uebergaben and antworten must outlive every handler in the
    // registry.
    befehle.eintragen(
        {"drucken_windows",
         {{"name", Argtyp::Text}, {"daten", Argtyp::Text}, {"kennung", Argtyp::TextOderNull}},
         Faden::Arbeiter,
         [&uebergaben](const Argumente& a) { return spoolerDruckenAusfuehren(a, uebergaben); }});
    befehle.eintragen({"drucken_netz",
                       {{"host", Argtyp::Text}, {"port", Argtyp::U16}, {"daten", Argtyp::Text}},
                       Faden::Arbeiter,
                       [&uebergaben, &antworten](const Argumente& a) {
                           return netzDruckenAusfuehren(a, uebergaben, antworten);
                       }});
    befehle.eintragen(
        {"drucker_pruefen_windows", {{"name", Argtyp::Text}}, Faden::Arbeiter, spoolerPruefenAusfuehren});
    befehle.eintragen({"drucker_pruefen_netz",
                       {{"host", Argtyp::Text}, {"port", Argtyp::U16}},
                       Faden::Arbeiter,
                       [&antworten](const Argumente& a) { return netzPruefenAusfuehren(a, antworten); }});
    befehle.eintragen({"drucker_suchen", {{"port", Argtyp::U16}}, Faden::Arbeiter, suchenAusfuehren});
}

}  // namespace kellvio::linux
