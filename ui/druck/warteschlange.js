// The print queue for order prints. Each target (counter, kitchen) has one
// worker that prints its entries one at a time; failures come back after
// growing delays until the entry's expiry window has passed, after which only
// an explicit "print all again" prints it. The queue survives a restart
// through local storage.

import { umgebung } from '../station/umgebung.js';
import { fehlerText } from '../station/host.js';
import { SCHLUESSEL, textLesen } from '../station/speicher.js';
import { hakenSetzen } from '../station/haken.js';
import { bestellIdGueltig, istObjekt } from '../station/pruefen.js';
import { bonErstellen } from '../bon/thekenbon.js';
import { kuechenbonErstellen } from '../bon/kuechenbon.js';
import { druckSenden, druckauftragVorbereiten, druckerFuerZiel, fahrerAbrechnungDrucken } from './senden.js';
import { mitProtokoll } from '../station/protokoll.js';

/** @typedef {import('./senden.js').Druckziel} Druckziel */

/**
 * @typedef {object} Druckeintrag
 * @property {object} bestellung snapshot of the order as it was queued
 * @property {Druckziel} ziel
 * @property {number} versuche failed attempts so far
 * @property {string | null} fehler message of the last failure
 * @property {number} erstellt ms since 1970 when queued
 * @property {number} kopienOffen copies still to print
 * @property {number} naechsterVersuch earliest next attempt, 0 = at once
 * @property {string} restaurantName
 * @property {object} einstellungen print settings the order was queued with
 * @property {string} kennung names this entry's jobs at the spooler, kept across restarts
 * @property {boolean} [verworfen] set when the whole queue was discarded
 */

export const ZIELE = Object.freeze(['theke', 'kueche']);
/** Automatic retries stop this long after an entry was queued. */
export const ABLAUF_MS = Object.freeze({ theke: 120 * 60_000, kueche: 30 * 60_000 });
/** Delay after the 1st, 2nd, … failure; every later failure waits as long as the last. */
export const WIEDERHOLUNG_MS = Object.freeze([5_000, 10_000, 20_000, 40_000, 60_000]);
const KUERZESTER_TIMER_MS = 1_000;
/** Saved entries older than this are not restored (both targets). */
export const WIEDERHERSTELLEN_BIS_MS = 120 * 60_000;

/** @type {Map<string, Druckeintrag>} */
const druckWarteschlange = new Map();

function neuerArbeiter() {
  return { beschaeftigt: false, nochmal: /** @type {null | 'normal' | 'erzwungen'} */ (null), timer: null };
}

let arbeiter = { theke: neuerArbeiter(), kueche: neuerArbeiter() };
let beobachter = null;

/** Registers the one function called after every change of the queue. */
export function warteschlangeBeobachten(fn) {
  beobachter = fn;
}

// A failing listener (a render error, say) must not leave a worker marked busy
// for good, so its failure ends here, in the log.
function geaendert() {
  try {
    beobachter?.();
  } catch (fehler) {
    umgebung.konsole.error('Druckwarteschlange: Beobachter fehlgeschlagen', fehler);
  }
}

const schluessel = (id, ziel) => `${id}:${ziel}`;

/** All entries in queue order, for the screens. */
export function warteschlangeEintraege() {
  return [...druckWarteschlange.values()];
}

/** @param {Druckeintrag} eintrag @param {number} [jetzt] */
export function nochFrisch(eintrag, jetzt = umgebung.jetzt()) {
  return jetzt - eintrag.erstellt < ABLAUF_MS[eintrag.ziel];
}

/** @param {number} versuche failures so far (at least 1) */
export function wiederholungsAbstand(versuche) {
  return WIEDERHOLUNG_MS[Math.min(versuche, WIEDERHOLUNG_MS.length) - 1];
}

function kopienZahl(wert) {
  const zahl = Math.floor(Number(wert));
  return Number.isFinite(zahl) && zahl > 1 ? zahl : 1;
}

// Unique per entry and kept in the saved queue: a restart while a copy printed asks the spooler
// for the job of that name instead of printing the copy again.
function neueKennung(ziel, erstellt) {
  return `${ziel}-${erstellt.toString(36)}-${Math.floor(Math.random() * 2 ** 32).toString(36)}`;
}

/**
 * Queues an order for printing and starts the workers of its targets.
 * Queuing an order again for a target replaces its entry in place.
 * @param {object} bestellung
 * @param {string} restaurantName
 * @param {object} einstellungen print settings (`printsEnabled`, `copies`, `paperWidth`, …)
 * @param {Druckziel[]} [ziele] default: counter, plus kitchen when a kitchen printer is set
 * @param {string} [kennung] the saved entry's key, when a restart queues it again
 */
export async function bonsEinreihen(bestellung, restaurantName, einstellungen, ziele, kennung) {
  if (!einstellungen?.printsEnabled) return;
  const liste = (ziele ?? ['theke', ...(druckerFuerZiel('kueche') ? ['kueche'] : [])])
    .filter((ziel) => ZIELE.includes(ziel));
  const erstellt = umgebung.jetzt();
  const schnappschuss = structuredClone(bestellung);
  for (const ziel of liste) {
    druckWarteschlange.set(schluessel(bestellung.id, ziel), {
      bestellung: schnappschuss,
      ziel,
      versuche: 0,
      fehler: null,
      erstellt,
      kopienOffen: ziel === 'kueche' ? 1 : kopienZahl(einstellungen.copies),
      naechsterVersuch: 0,
      restaurantName,
      einstellungen: { ...einstellungen },
      kennung: kennung ?? neueKennung(ziel, erstellt),
    });
  }
  // The workers first, then the listener (which saves the queue and renders the whole window):
  // both leave the page in this one task, the save now microseconds after the first copy instead
  // of before it — an asynchronous write either way, which a crash could overtake as well — and
  // the paper no longer waits for the render (15–20 ms of a busy station).
  const arbeit = Promise.all(liste.map((ziel) => zielAbarbeiten(ziel, false)));
  geaendert();
  await arbeit;
}

function naechsterEintrag(ziel, erzwungen, genommen) {
  const jetzt = umgebung.jetzt();
  for (const eintrag of druckWarteschlange.values()) {
    if (eintrag.ziel !== ziel || genommen.has(eintrag) || eintrag.naechsterVersuch > jetzt) continue;
    if (erzwungen || nochFrisch(eintrag, jetzt)) return eintrag;
  }
  return null;
}

const nochInWarteschlange = (eintrag) =>
  druckWarteschlange.get(schluessel(eintrag.bestellung.id, eintrag.ziel)) === eintrag;

// Prints one entry; false when it failed. Copies already printed stay counted.
async function eintragDrucken(eintrag) {
  try {
    if (eintrag.ziel === 'kueche') {
      await druckSenden(kuechenbonErstellen(eintrag.bestellung, eintrag.einstellungen), 'kueche', `${eintrag.kennung}/1`);
      eintrag.kopienOffen = 0;
    } else {
      const bon = bonErstellen(eintrag.bestellung, eintrag.restaurantName, eintrag.einstellungen);
      const kopieSenden = await druckauftragVorbereiten(bon, 'theke', eintrag.einstellungen.paperWidth);
      // A replaced entry prints its remaining copies (kitchen, driver or customer copy would go
      // missing otherwise) and the new entry comes after; a discarded one finishes the copy in hand.
      while (eintrag.kopienOffen > 0 && !eintrag.verworfen) {
        // Each copy has its own name at the spooler, counted down like kopienOffen.
        await kopieSenden(`${eintrag.kennung}/${eintrag.kopienOffen}`);
        eintrag.kopienOffen -= 1;
        // Saved after every copy, so a reload or crash repeats at most the copy in flight.
        if (eintrag.kopienOffen > 0) geaendert();
      }
    }
  } catch (fehler) {
    eintrag.versuche += 1;
    eintrag.fehler = fehlerText(fehler);
    eintrag.naechsterVersuch = umgebung.jetzt() + wiederholungsAbstand(eintrag.versuche);
    geaendert();
    return false;
  }
  if (nochInWarteschlange(eintrag)) druckWarteschlange.delete(schluessel(eintrag.bestellung.id, eintrag.ziel));
  geaendert();
  return true;
}

/**
 * The worker of one target. A start while it runs only asks for one more run
 * afterwards; any number of such requests collapse into one.
 * @param {Druckziel} ziel
 * @param {boolean} erzwungen also print entries past their expiry window
 */
async function zielAbarbeiten(ziel, erzwungen) {
  const a = arbeiter[ziel];
  if (a.beschaeftigt) {
    a.nochmal = erzwungen || a.nochmal === 'erzwungen' ? 'erzwungen' : 'normal';
    return;
  }
  a.beschaeftigt = true;
  const genommen = new Set();
  try {
    for (let eintrag = naechsterEintrag(ziel, erzwungen, genommen); eintrag;
      eintrag = naechsterEintrag(ziel, erzwungen, genommen)) {
      genommen.add(eintrag);
      if (!(await eintragDrucken(eintrag))) break;
    }
  } finally {
    a.beschaeftigt = false;
  }
  if (a !== arbeiter[ziel]) return; // the queue was reset meanwhile
  if (a.nochmal) {
    const nochmalErzwungen = a.nochmal === 'erzwungen';
    a.nochmal = null;
    await zielAbarbeiten(ziel, nochmalErzwungen);
  } else {
    wiederholungPlanen(ziel);
  }
}

function wiederholungPlanen(ziel) {
  const a = arbeiter[ziel];
  clearTimeout(a.timer);
  a.timer = null;
  const jetzt = umgebung.jetzt();
  let frueheste = Infinity;
  for (const eintrag of druckWarteschlange.values()) {
    if (eintrag.ziel === ziel && nochFrisch(eintrag, jetzt)) frueheste = Math.min(frueheste, eintrag.naechsterVersuch);
  }
  if (frueheste === Infinity) return;
  a.timer = setTimeout(() => {
    a.timer = null;
    mitProtokoll('Druckwarteschlange', () => zielAbarbeiten(ziel, false));
  }, Math.max(KUERZESTER_TIMER_MS, frueheste - jetzt));
}

/** Makes every entry due and prints both targets now, expired entries included. */
export async function alleNachdrucken() {
  for (const eintrag of druckWarteschlange.values()) eintrag.naechsterVersuch = 0;
  await Promise.all(ZIELE.map((ziel) => zielAbarbeiten(ziel, true)));
}

/** Drops every entry. A document being sent right now still finishes. */
export function warteschlangeVerwerfen() {
  for (const eintrag of druckWarteschlange.values()) eintrag.verworfen = true;
  druckWarteschlange.clear();
  for (const ziel of ZIELE) {
    clearTimeout(arbeiter[ziel].timer);
    arbeiter[ziel].timer = null;
  }
  geaendert();
}

/** Writes the queue to local storage, or removes the key when it is empty. */
export function warteschlangeSichern() {
  const liste = warteschlangeEintraege().map((e) => ({
    b: e.bestellung, ziel: e.ziel, kopien: e.kopienOffen, erstellt: e.erstellt, name: e.restaurantName, e: e.einstellungen,
    k: e.kennung,
  }));
  try {
    const speicher = umgebung.speicher;
    if (!speicher) throw new Error('Kein lokaler Speicher vorhanden');
    if (liste.length === 0) speicher.removeItem(SCHLUESSEL.druckwarteschlange);
    else speicher.setItem(SCHLUESSEL.druckwarteschlange, JSON.stringify(liste));
  } catch (fehler) {
    umgebung.konsole.warn('Druckwarteschlange nicht gesichert', fehler);
  }
}

function gespeichertBrauchbar(g, jetzt) {
  if (!istObjekt(g) || !istObjekt(g.b)) return false;
  if (!bestellIdGueltig(g.b.id) || !ZIELE.includes(g.ziel)) return false;
  if (typeof g.erstellt !== 'number' || !Number.isFinite(g.erstellt) || jetzt - g.erstellt > WIEDERHERSTELLEN_BIS_MS) {
    return false;
  }
  return typeof g.kopien === 'number' && g.kopien >= 1;
}

/**
 * Queues the saved entries again after a restart. Each starts afresh with a
 * full expiry window; broken or too old entries are left out.
 */
export function warteschlangeWiederherstellen() {
  const text = textLesen(SCHLUESSEL.druckwarteschlange);
  if (text === null) return;
  let liste;
  try {
    liste = JSON.parse(text);
  } catch {
    return;
  }
  if (!Array.isArray(liste)) return;
  const jetzt = umgebung.jetzt();
  for (const g of liste) {
    if (!gespeichertBrauchbar(g, jetzt)) continue;
    const einstellungen = { ...(istObjekt(g.e) ? g.e : {}), printsEnabled: true, copies: g.kopien };
    const kennung = typeof g.k === 'string' && /^[A-Za-z0-9._:-]{1,100}$/.test(g.k) ? g.k : undefined;
    mitProtokoll('Druckwarteschlange', () =>
      bonsEinreihen(g.b, typeof g.name === 'string' ? g.name : '', einstellungen, [g.ziel], kennung));
  }
}

/** Empties the queue and forgets workers, timers and the listener (tests start from here). */
export function warteschlangeZuruecksetzen() {
  for (const ziel of ZIELE) clearTimeout(arbeiter[ziel].timer);
  druckWarteschlange.clear();
  arbeiter = { theke: neuerArbeiter(), kueche: neuerArbeiter() };
  beobachter = null;
}

hakenSetzen({ warteschlangeBeobachten, warteschlangeSichern, warteschlangeWiederherstellen, fahrerAbrechnungDrucken });
