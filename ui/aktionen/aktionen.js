// What staff do with an order: accept, decline, delay, report a missing ID, print again (moving
// on with a driver is fahrer.js). The Service owns every status, so each action is a request
// whose answer decides what the station shows; nothing here changes an order's status by itself.

import { umgebung } from '../station/umgebung.js';
import { altersgrenze } from '../station/bestellung.js';
import { hakenSetzen } from '../station/haken.js';
import { antwortAbwarten } from './anfrage.js';
import {
  istGekoppelt,
  meldungZeigen,
  neuZeichnen,
  stationsZustand,
  wirksameDruckeinstellungen,
} from '../station/zustand.js';
import { alarmAbgleichen } from '../alarm/alarmsteuerung.js';
import { bonsEinreihen } from '../druck/warteschlange.js';
import { mitProtokoll } from '../station/protokoll.js';
import { dienstSenden, statusAnfragen } from '../station/dienstzugang.js';

/** Delivery times staff can choose for an acceptance, in minutes. */
export const lieferMinutenAuswahl = Object.freeze([15, 20, 30, 45, 60]);

/** Minutes one click on "+15 Min. verzögert" adds. */
export const VERZOEGERUNG_MINUTEN = 15;

/**
 * Decline reasons in drop-down order: `grund` is sent to the Service, `label` is shown in the
 * drop-down, `gastText` is what the guest will read.
 * @type {ReadonlyArray<{grund: string, label: string, gastText: string}>}
 */
export const ablehnGruende = Object.freeze([
  Object.freeze({ grund: 'geschlossen', label: 'Wir haben bereits geschlossen', gastText: 'Wir haben bereits geschlossen.' }),
  Object.freeze({
    grund: 'ausgelastet',
    label: 'Zu viel los',
    gastText: 'Wir sind gerade ausgelastet und können nicht rechtzeitig liefern.',
  }),
  Object.freeze({
    grund: 'adresse',
    label: 'Adresse außerhalb',
    gastText: 'Die Lieferadresse liegt außerhalb unseres Liefergebiets.',
  }),
  Object.freeze({
    grund: 'ausverkauft',
    label: 'Artikel ausverkauft',
    gastText: 'Ein bestellter Artikel ist leider ausverkauft.',
  }),
]);

export const TEXTE = Object.freeze({
  statusKeineVerbindung: (n) =>
    `Keine Verbindung zum Server – Bestellung #${n} wurde NICHT geändert. Bitte gleich noch einmal klicken.`,
  statusAbgelehnt: 'Status konnte nicht gesetzt werden.',
  statusUnbestaetigt: (n) =>
    `Keine Bestätigung vom Server für #${n} – bitte prüfen und gegebenenfalls noch einmal klicken.`,
  grundFehlt: 'Bitte zuerst den Grund für die Ablehnung wählen.',
  ausweisKeineVerbindung: 'Keine Verbindung – bitte im Dashboard erfassen.',
  bonGeschickt: (n) => `Bon #${n} an den Drucker geschickt.`,
  kuechenbonGeschickt: (n) => `Küchenbon #${n} an den Drucker geschickt.`,
  nachdruckFehler: (n) => `Bon #${n} konnte nicht in die Druckwarteschlange gestellt werden.`,
});

export const DAUER = Object.freeze({
  keineVerbindung: 12000,
  abgelehnt: 10000,
  unbestaetigt: 12000,
  grundFehlt: 6000,
  fahrer: 10000,
  ausweis: 8000,
  nachdruck: 4000,
});

// The only fields a status request may carry besides `orderId` and `status`, in sending order.
const ZUSATZFELDER = ['minuten', 'aktion', 'grund', 'fahrerId'];

function zusatzfelder(extra) {
  const felder = {};
  for (const name of ZUSATZFELDER) if (extra?.[name] !== undefined) felder[name] = extra[name];
  return felder;
}

/** The order as the station holds it now, or the given one when it is no longer held. */
function aktuell(b) {
  return stationsZustand.bestellungen.get(b.id) ?? b;
}

/**
 * Asks the Service to set an order's status and takes the order as the Service returns it.
 * Resolves "ok" when the Service confirmed (or a status update showed the change), "verloren" when
 * the answer never came, else "nein"; every failure has already been shown when it resolves.
 */
async function statusAnfrage(bestellung, status, extra) {
  const z = stationsZustand;
  const id = bestellung.id;
  if (z.sendet.has(id)) return 'nein';

  const felder = zusatzfelder(extra);
  const warten = statusAnfragen({ orderId: id, status, ...felder });
  if (warten === false) {
    meldungZeigen(TEXTE.statusKeineVerbindung(bestellung.number), DAUER.keineVerbindung);
    return 'nein';
  }

  const antwort = await antwortAbwarten(id, warten);
  if (antwort?.ok) return 'ok';
  if (antwort) {
    meldungZeigen(antwort.text || TEXTE.statusAbgelehnt, DAUER.abgelehnt);
    return 'nein';
  }
  // The answer is lost; a status update that arrived meanwhile still tells what the Service did.
  // A delay keeps the status, so only its own answer can confirm it.
  if (felder.aktion !== 'verzoegern' && z.bestellungen.get(id)?.status === status) return 'ok';
  meldungZeigen(TEXTE.statusUnbestaetigt(bestellung.number), DAUER.unbestaetigt);
  return 'verloren';
}

/**
 * Asks the Service to set an order's status and takes the order as the Service returns it.
 * Resolves true when the Service confirmed (or a status update showed the change), else false;
 * every failure has already been shown when it resolves.
 * @param {{id: string|number, number: string|number}} bestellung
 * @param {string} status
 * @param {{minuten?: number, aktion?: string, grund?: string, fahrerId?: string}} [extra]
 */
export async function statusSetzen(bestellung, status, extra = {}) {
  return (await statusAnfrage(bestellung, status, extra)) === 'ok';
}

/**
 * A status request nobody waits for: re-renders when it is done. The returned promise is for
 * tests; it never rejects.
 */
export function statusAnfordern(bestellung, status, extra = {}) {
  return statusSetzen(bestellung, status, extra)
    .then(() => neuZeichnen())
    .catch((fehler) => umgebung.konsole.error('Statusänderung fehlgeschlagen', fehler));
}

/** The order as it goes to paper after an acceptance; the held order itself stays untouched. */
function druckfassung(b, abholung, minuten) {
  if (b.status === 'ANGENOMMEN' && b.estimatedReadyAt) return b;
  const kopie = { ...b, status: 'ANGENOMMEN' };
  delete kopie.estimatedReadyAt;
  if (!abholung) kopie.estimatedReadyAt = new Date(umgebung.jetzt() + minuten * 60000).toISOString();
  else if (b.requestedAt) kopie.estimatedReadyAt = b.requestedAt;
  return kopie;
}

// Acceptances this station sent whose answer never came, by order id, with what the receipt
// needs. Should the Service have taken one, the order comes back accepted (greeting or status
// update) and is printed then, as a confirmed acceptance would have been.
const unbestaetigteAnnahmen = new Map();

function annahmeDrucken(b, abholung, minuten) {
  const z = stationsZustand;
  if (!istGekoppelt()) return;
  // The queue reports its own progress and failures; nobody waits for the paper here.
  mitProtokoll('Bon konnte nicht eingereiht werden', () =>
    bonsEinreihen(druckfassung(b, abholung, minuten), z.kopplung.restaurantName, wirksameDruckeinstellungen()));
}

/** Accepts a new order (a delivery with the chosen `minuten`) and prints it once confirmed. */
export async function bestellungAnnehmen(bestellung) {
  const abholung = bestellung.type === 'ABHOLUNG';
  const minuten = stationsZustand.minuten;
  const extra = abholung ? { aktion: 'annehmen' } : { minuten, aktion: 'annehmen' };
  const ergebnis = await statusAnfrage(bestellung, 'ANGENOMMEN', extra);
  if (ergebnis === 'verloren') unbestaetigteAnnahmen.set(bestellung.id, { abholung, minuten });
  if (ergebnis !== 'ok') {
    neuZeichnen();
    return;
  }
  unbestaetigteAnnahmen.delete(bestellung.id);
  // The stop goes to the host before the receipt; the paper does not wait for its answer.
  const alarmGestillt = alarmAbgleichen();
  annahmeDrucken(aktuell(bestellung), abholung, minuten);
  await alarmGestillt;
  neuZeichnen();
}

/**
 * Looks at an order the Service sent again (greeting, status update): when this station's
 * acceptance of it lost its answer and the order now is accepted, it is printed, once. An order
 * still new waits for the next click; any other status ends the wait without paper.
 */
export function annahmeNachholen(b) {
  const offen = unbestaetigteAnnahmen.get(b.id);
  if (!offen || b.status === 'NEU') return;
  unbestaetigteAnnahmen.delete(b.id);
  if (b.status === 'ANGENOMMEN') annahmeDrucken(b, offen.abholung, offen.minuten);
}

/** Sets the delivery time for the next acceptance. */
export function minutenWaehlen(minuten) {
  stationsZustand.minuten = minuten;
  neuZeichnen();
}

/** The reason entry for a key, or null. */
export function ablehnGrundFinden(grund) {
  return ablehnGruende.find((g) => g.grund === grund) ?? null;
}

/** Remembers the reason picked in the drop-down; the view is not rebuilt while picking. */
export function ablehnGrundWaehlen(orderId, grund) {
  if (ablehnGrundFinden(grund)) stationsZustand.ablehnGrund.set(orderId, grund);
  else stationsZustand.ablehnGrund.delete(orderId);
}

/** The three paragraphs of the decline confirmation. */
export function ablehnFrage(bestellung, eintrag) {
  return [
    `Bestellung #${bestellung.number} von ${bestellung.customerName} wirklich ablehnen?`,
    `Der Gast liest: „${eintrag.gastText || eintrag.label}“`,
    'Das lässt sich nicht rückgängig machen.',
  ].join('\n\n');
}

/** Declines a new order with the picked reason, after a confirmation. */
export async function bestellungAblehnen(bestellung) {
  const z = stationsZustand;
  const eintrag = ablehnGrundFinden(z.ablehnGrund.get(bestellung.id));
  if (!eintrag) {
    meldungZeigen(TEXTE.grundFehlt, DAUER.grundFehlt);
    return;
  }
  if (!umgebung.bestaetigen(ablehnFrage(bestellung, eintrag))) return;
  try {
    if (await statusSetzen(bestellung, 'ABGELEHNT', { grund: eintrag.grund })) z.ablehnGrund.delete(bestellung.id);
  } finally {
    await alarmAbgleichen();
    neuZeichnen();
  }
}

/**
 * Whole minutes until the promised time, rounded (halves up) and at least 5; 30 when the order
 * has no promised time.
 */
export function restMinuten(bestellung) {
  const bis = Date.parse(bestellung?.estimatedReadyAt ?? '');
  if (!Number.isFinite(bis)) return 30;
  return Math.max(5, Math.floor((bis - umgebung.jetzt()) / 60000 + 0.5));
}

/** "+15 Min. verzögert": asks for the promised time to move to the rest plus 15 minutes. */
export function bestellungVerzoegern(bestellung) {
  return statusAnfordern(bestellung, 'ANGENOMMEN', {
    minuten: restMinuten(bestellung) + VERZOEGERUNG_MINUTEN,
    aktion: 'verzoegern',
  });
}

/** The confirmation question for a missing ID. */
export function ausweisFrage(bestellung) {
  const erstattung = bestellung.paymentMethod === 'ONLINE' ? ' und anteilig erstattet' : '';
  return `Altersnachweis fehlte bei #${bestellung.number}? Die Artikel ab ${altersgrenze(bestellung)} ` +
    `werden aus der Bestellung genommen${erstattung}.`;
}

/** Reports, after a confirmation, that the guest had no ID to show. No answer is awaited. */
export function ausweisFehltMelden(bestellung) {
  if (!umgebung.bestaetigen(ausweisFrage(bestellung))) return;
  const gesendet = dienstSenden({ typ: 'ausweisFehlt', orderId: bestellung.id });
  if (!gesendet) meldungZeigen(TEXTE.ausweisKeineVerbindung, DAUER.ausweis);
}

async function nachdrucken(bestellung, ziel, einstellungen, text) {
  const z = stationsZustand;
  if (!istGekoppelt()) return;
  try {
    await bonsEinreihen(bestellung, z.kopplung.restaurantName, einstellungen, [ziel]);
  } catch (fehler) {
    umgebung.konsole.error('Nachdruck konnte nicht eingereiht werden', fehler);
    meldungZeigen(TEXTE.nachdruckFehler(bestellung.number), DAUER.abgelehnt);
    return;
  }
  // Printer trouble shows in the print queue's warning, not here.
  meldungZeigen(text, DAUER.nachdruck);
}

/** "🖨 Bon erneut drucken": one counter receipt, even when automatic printing is off. */
export function bonNachdrucken(bestellung) {
  const einstellungen = { ...wirksameDruckeinstellungen(), printsEnabled: true, copies: 1 };
  return nachdrucken(bestellung, 'theke', einstellungen, TEXTE.bonGeschickt(bestellung.number));
}

/** "🍳 Küchenbon erneut": the kitchen ticket again. */
export function kuechenbonNachdrucken(bestellung) {
  const einstellungen = { ...wirksameDruckeinstellungen(), printsEnabled: true };
  return nachdrucken(bestellung, 'kueche', einstellungen, TEXTE.kuechenbonGeschickt(bestellung.number));
}

hakenSetzen({ annahmeNachholen });
