// The Web UI's one central state and the few functions every part uses with it: the re-render
// (`neuZeichnen`), transient messages, the tray status and the derived order/print values.
// Screens keep no state of their own; every render draws them from `stationsZustand`.

import { umgebung } from './umgebung.js';
import { hostBefehle } from './host.js';
import { bestellungBereinigen, ordnungNeue } from './bestellung.js';
import { hakenRufen } from './haken.js';
import {
  APP_STANDARD,
  SCHLUESSEL,
  TON_STANDARD,
  druckoptionenLesen,
  erinnertLesen,
  gruppeLesen,
} from './speicher.js';

/** The Service's print settings until its first greeting. */
export const DRUCKER_STANDARD = Object.freeze({
  printsEnabled: true,
  copies: 1,
  paperWidth: 80,
  kitchenFooter: true,
  mapsQr: true,
  printerAddress: null,
  printerName: null,
});

/** Driver settings when the Service sends none. */
export const FAHRER_STANDARD = Object.freeze({ modus: 'AUS', aufBon: false, liste: Object.freeze([]) });

export const STANDARD_DAUER = 8000;

// Every field with the module that writes it; everyone else only reads. A field written from
// several places has its writer function in the owning module.
function anfangswerte() {
  return {
    // start.js
    appVersion: '0.1.0',
    plattform: 'windows',
    // kopplungsspeicher.js (kopplungHolen, kopplungEinrichten, kopplungNamenSetzen, kopplungAufheben)
    kopplung: null,
    // dienstzugang.js: the one live connection, which only that module touches (everyone else goes
    // through its functions), and what the screens show of it
    verbindung: null,
    verbindungszustand: 'getrennt',
    getrenntSeit: umgebung.jetzt(),
    // this module: bestellungSpeichern, bestellungenErsetzen, bestellungWaehlen, popupVerbergen,
    // druckerUebernehmen, thekendruckerEintragen, kuechendruckerEintragen, ansichtZeigen,
    // meldungZeigen/meldungSetzen
    bestellungen: new Map(),
    gewaehlt: null,
    popupVerborgen: null,
    drucker: { ...DRUCKER_STANDARD },
    kuechenDrucker: null,
    filter: 'offen',
    ansicht: 'liste',
    meldung: null,
    // nachrichten.js
    fahrer: { modus: 'AUS', aufBon: false, liste: [] },
    pause: null,
    logoUrl: null,
    // alarm/alarmsteuerung.js
    alarm: null,
    lautstaerke: { stumm: false, pegel: 1 },
    // alarm/erinnerung.js
    erinnerung: null,
    erinnert: erinnertLesen(),
    schlummern: new Map(),
    // aktionen/
    minuten: 30,
    sendet: new Set(),
    ablehnGrund: new Map(),
    fahrerWahl: null,
    // druck/pruefung.js
    druckerProblem: null,
    // Read from local storage here; the settings screen writes them (ansicht/einstellungen/).
    druckOptionen: druckoptionenLesen(),
    ton: gruppeLesen(SCHLUESSEL.ton, TON_STANDARD),
    app: gruppeLesen(SCHLUESSEL.app, APP_STANDARD),
    // ansicht/einstellungen/: the printer choice (druckerwahl.js: druckZielSetzen, netzEingabeAendern,
    // netzEingabeLeeren), the printer list (laden.js) and the network search (netzdrucker.js)
    netzEingabe: { host: null, port: null },
    druckZiel: 'theke',
    windowsDrucker: null,
    netzFunde: null,
    sucht: false,
    // ansicht/einstellungen/kasse.js: the register pairing form
    tresiloAdresse: null,
    tresiloCode: '',
    tresiloFunde: null,
    tresiloSucht: false,
    // ansicht/einstellungen/laden.js (autostart), aktualisierung/ (update, updateLaeuft)
    autostart: null,
    update: null,
    updateLaeuft: false,
  };
}

/** The one central state object; see `anfangswerte` for every field and its initial value. */
export const stationsZustand = anfangswerte();

let meldungsTimer = null;
// Each message gets a number; an expiry only clears the message it was started for.
let meldungsNummer = 0;
let letzterTrayStatus = '';
// A render asked for and not yet run; its number lets a reset outdate it.
let zeichnenGeplant = false;
let zeichnenNummer = 0;

/**
 * Puts the state back as a freshly loaded document has it (settings groups read anew), forgets
 * the pending message expiry and the last tray status. For tests; a real document loads once.
 */
export function zustandZuruecksetzen() {
  // The pending expiry may belong to another (fake) clock, so it is outdated rather than cleared.
  meldungsNummer++;
  meldungsTimer = null;
  letzterTrayStatus = '';
  zeichnenNummer++;
  zeichnenGeplant = false;
  gemeldeteAnzeigefehler.clear();
  for (const name of Object.keys(stationsZustand)) delete stationsZustand[name];
  Object.assign(stationsZustand, anfangswerte());
}

/** True while the station is paired with the Service. */
export function istGekoppelt() {
  return stationsZustand.kopplung != null;
}

// Causes of failed renders already in the log; a view that fails every 5 s is logged once.
const gemeldeteAnzeigefehler = new Set();

function anzeigefehlerMelden(fehler) {
  const ursache = `${fehler?.name}: ${fehler?.message ?? fehler}`;
  if (gemeldeteAnzeigefehler.has(ursache)) return;
  if (gemeldeteAnzeigefehler.size >= 50) gemeldeteAnzeigefehler.clear();
  gemeldeteAnzeigefehler.add(ursache);
  umgebung.konsole.error('Anzeige fehlgeschlagen – die letzte Ansicht bleibt stehen', fehler);
}

/**
 * Draws the view now, and a failure reaches the caller: the first render of the start-up, where
 * there is no earlier view to keep and the start-up error display takes over.
 */
export function ersteAnsichtZeichnen() {
  trayStatusMelden();
  hakenRufen('ansichtZeichnen', stationsZustand);
}

function geplantZeichnen(nummer) {
  if (nummer !== zeichnenNummer) return;
  zeichnenGeplant = false;
  try {
    hakenRufen('ansichtZeichnen', stationsZustand);
  } catch (fehler) {
    anzeigefehlerMelden(fehler);
  }
}

/**
 * Asks for the view to be drawn from `stationsZustand` through the screens' seam. The tray hears
 * of the change at once; the view follows in a later task, once, however often it was asked for
 * meanwhile. So what a click or a Service message sets off (the request, the alarm command, the
 * print job) leaves the page before the drawing, which costs most on a slow PC, holds it up.
 * A view that cannot be built never reaches the caller: the last good view stays, the cause is
 * logged once, the next render tries again.
 */
export function neuZeichnen() {
  trayStatusMelden();
  if (zeichnenGeplant) return;
  zeichnenGeplant = true;
  const nummer = zeichnenNummer;
  umgebung.naechsteAufgabe(() => geplantZeichnen(nummer));
}

function bereinigt(b) {
  const { bestellung, verworfen } = bestellungBereinigen(b);
  if (verworfen > 0) {
    umgebung.konsole.warn(`Dienst: Bestellung #${b.number ?? b.id}: ${verworfen} ungültige(r) Eintrag/Einträge verworfen`);
  }
  return bestellung;
}

/**
 * Keeps an order as the Service sent it (new, or replacing the held one of the same id), without
 * list entries nothing can use. Returns the order as kept.
 */
export function bestellungSpeichern(b) {
  const gut = bereinigt(b);
  stationsZustand.bestellungen.set(gut.id, gut);
  return gut;
}

/**
 * Replaces the whole order store (greeting, unpairing); a selection whose order is gone goes too.
 * Returns the orders as kept.
 */
export function bestellungenErsetzen(liste) {
  const z = stationsZustand;
  const gut = liste.map(bereinigt);
  z.bestellungen = new Map(gut.map((b) => [b.id, b]));
  if (z.gewaehlt != null && !z.bestellungen.has(z.gewaehlt)) z.gewaehlt = null;
  return gut;
}

/** Selects the order the detail pane shows (null: the tab's first). */
export function bestellungWaehlen(id) {
  stationsZustand.gewaehlt = id ?? null;
}

/** Hides the new-order pop-up while this order waits (null shows it again). */
export function popupVerbergen(id) {
  stationsZustand.popupVerborgen = id ?? null;
}

/** Takes the Service's print settings; fields it left out get their defaults. */
export function druckerUebernehmen(service) {
  stationsZustand.drucker = { ...DRUCKER_STANDARD, ...service };
}

/** Lays this PC's chosen counter printer ({address, name}) over the print settings. */
export function thekendruckerEintragen(wahl) {
  stationsZustand.drucker = { ...stationsZustand.drucker, printerAddress: wahl.address, printerName: wahl.name };
}

/** This PC's kitchen printer ({address, name}), or null when it prints no kitchen tickets. */
export function kuechendruckerEintragen(wahl) {
  stationsZustand.kuechenDrucker = wahl ?? null;
}

/**
 * Switches the screen: the order list (on the given tab, else the current one) or the settings.
 * @param {'liste' | 'einstellungen'} ansicht @param {string} [filter]
 */
export function ansichtZeigen(ansicht, filter = stationsZustand.filter) {
  stationsZustand.ansicht = ansicht;
  stationsZustand.filter = filter;
}

/** Shows one transient message for `dauer` ms; a newer message replaces it and its expiry. */
export function meldungZeigen(text, dauer = STANDARD_DAUER) {
  clearTimeout(meldungsTimer);
  const nummer = ++meldungsNummer;
  stationsZustand.meldung = text;
  meldungsTimer = setTimeout(() => {
    if (nummer !== meldungsNummer) return;
    meldungsTimer = null;
    stationsZustand.meldung = null;
    neuZeichnen();
  }, dauer);
  neuZeichnen();
}

/** Sets or clears the message without an expiry (unpairing notice, successful pairing). */
export function meldungSetzen(text) {
  clearTimeout(meldungsTimer);
  meldungsNummer++;
  meldungsTimer = null;
  stationsZustand.meldung = text ?? null;
}

/** All orders with status "NEU", oldest first. */
export function neueBestellungen() {
  return [...stationsZustand.bestellungen.values()].filter((b) => b.status === 'NEU').sort(ordnungNeue);
}

/** The order the new-order pop-up shows, or null (none new, or the user hid the one that waits). */
export function popupBestellung() {
  const z = stationsZustand;
  if (z.popupVerborgen != null && z.bestellungen.get(z.popupVerborgen)?.status === 'NEU') return null;
  return neueBestellungen()[0] ?? null;
}

/** The Service's print settings with this PC's overrides where they are set. */
export function wirksameDruckeinstellungen() {
  const z = stationsZustand;
  const e = { ...z.drucker };
  for (const feld of ['printsEnabled', 'copies', 'paperWidth']) {
    if (z.druckOptionen?.[feld] != null) e[feld] = z.druckOptionen[feld];
  }
  return e;
}

function trayStatusBerechnen() {
  const z = stationsZustand;
  if (!istGekoppelt()) return ['getrennt', 'nicht eingerichtet'];
  if (z.verbindungszustand !== 'verbunden') return ['getrennt', 'Keine Verbindung!'];
  const n = neueBestellungen().length;
  if (n > 0) return ['neu', `${n} neue Bestellung(en)`];
  return ['verbunden', 'verbunden, wartet auf Bestellungen'];
}

/** Tells the host the tray status, only when it changed since the last report. */
export function trayStatusMelden() {
  const [status, text] = trayStatusBerechnen();
  const paar = `${status}|${text}`;
  if (paar === letzterTrayStatus) return;
  letzterTrayStatus = paar;
  hostBefehle.trayStatus(status, text).catch(() => {});
}
