// The Web UI's one central state and the few functions every part uses with it: the re-render
// (`neuZeichnen`), transient messages, the tray status and the derived order/print values.
// Screens keep no state of their own; they are rebuilt from `stationsZustand` on every render.

import { umgebung } from './umgebung.js';
import { hostBefehle } from './host.js';
import { ordnungNeue } from './bestellung.js';
import {
  APP_STANDARD,
  DRUCKOPTIONEN_STANDARD,
  SCHLUESSEL,
  TON_STANDARD,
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

function anfangswerte() {
  return {
    appVersion: '0.1.0',
    kopplung: null,
    verbindung: null,
    verbindungszustand: 'getrennt',
    getrenntSeit: umgebung.jetzt(),
    bestellungen: new Map(),
    drucker: { ...DRUCKER_STANDARD },
    druckOptionen: gruppeLesen(SCHLUESSEL.druckoptionen, DRUCKOPTIONEN_STANDARD),
    ton: gruppeLesen(SCHLUESSEL.ton, TON_STANDARD),
    app: gruppeLesen(SCHLUESSEL.app, APP_STANDARD),
    gewaehlt: null,
    filter: 'offen',
    minuten: 30,
    ansicht: 'liste',
    meldung: null,
    popupVerborgen: null,
    erinnerung: null,
    erinnert: new Set(),
    schlummern: new Map(),
    netzEingabe: { host: null, port: null },
    kuechenDrucker: null,
    druckZiel: 'theke',
    sendet: new Set(),
    ablehnGrund: new Map(),
    fahrer: { modus: 'AUS', aufBon: false, liste: [] },
    fahrerWahl: null,
    pause: null,
    logoUrl: null,
    lautstaerke: { stumm: false, pegel: 1 },
    druckerProblem: null,
    windowsDrucker: null,
    netzFunde: null,
    tresiloAdresse: null,
    tresiloCode: '',
    tresiloFunde: null,
    tresiloSucht: false,
    sucht: false,
    autostart: null,
    update: null,
    updateLaeuft: false,
    alarm: null,
  };
}

/** The one central state object; see `anfangswerte` for every field and its initial value. */
export const stationsZustand = anfangswerte();

let renderer = null;
let meldungsTimer = null;
// Each message gets a number; an expiry only clears the message it was started for.
let meldungsNummer = 0;
let letzterTrayStatus = '';

/**
 * Puts the state back as a freshly loaded document has it (settings groups read anew), forgets
 * the pending message expiry and the last tray status. For tests; a real document loads once.
 */
export function zustandZuruecksetzen() {
  // The pending expiry may belong to another (fake) clock, so it is outdated rather than cleared.
  meldungsNummer++;
  meldungsTimer = null;
  letzterTrayStatus = '';
  renderer = null;
  for (const name of Object.keys(stationsZustand)) delete stationsZustand[name];
  Object.assign(stationsZustand, anfangswerte());
}

/** The screens register the function that rebuilds the view from the state. */
export function rendererSetzen(fn) {
  renderer = fn;
}

/** True while the station is paired with the Service. */
export function istGekoppelt() {
  return stationsZustand.kopplung != null;
}

/** Rebuilds the whole view from `stationsZustand`. Synchronous; errors reach the caller. */
export function neuZeichnen() {
  trayStatusMelden();
  if (renderer) renderer(stationsZustand);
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
