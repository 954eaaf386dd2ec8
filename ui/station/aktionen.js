// What staff do with an order: accept, decline, move on, delay, pick a driver, report a missing
// ID, print again. The Service owns every status, so each action is a request whose answer
// decides what the station shows; nothing here changes an order's status by itself.

import { umgebung } from './umgebung.js';
import { altersgrenze } from './bestellung.js';
import {
  istGekoppelt,
  meldungZeigen,
  neuZeichnen,
  stationsZustand,
  wirksameDruckeinstellungen,
} from './zustand.js';
import { alarmAbgleichen } from './alarmsteuerung.js';
import { bonsEinreihen } from '../druck/warteschlange.js';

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
  fahrerKeineVerbindung: (n) => `Keine Verbindung zum Server – Fahrer für #${n} wurde NICHT gespeichert.`,
  fahrerAbgelehnt: 'Fahrer konnte nicht gespeichert werden.',
  fahrerUnbestaetigt: (n) => `Keine Bestätigung vom Server für #${n} – bitte prüfen.`,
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

function speichern(b) {
  if (b) stationsZustand.bestellungen.set(b.id, b);
}

/** The order as the station holds it now, or the given one when it is no longer held. */
function aktuell(b) {
  return stationsZustand.bestellungen.get(b.id) ?? b;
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
  const z = stationsZustand;
  const id = bestellung.id;
  if (z.sendet.has(id)) return false;

  const felder = zusatzfelder(extra);
  const warten = z.verbindung ? z.verbindung.statusAnfragen({ orderId: id, status, ...felder }) : false;
  if (warten === false) {
    meldungZeigen(TEXTE.statusKeineVerbindung(bestellung.number), DAUER.keineVerbindung);
    return false;
  }

  z.sendet.add(id);
  let antwort;
  try {
    neuZeichnen();
    antwort = await warten;
  } finally {
    z.sendet.delete(id);
  }

  speichern(antwort?.bestellung);
  if (antwort?.ok) return true;
  if (antwort) {
    meldungZeigen(antwort.text || TEXTE.statusAbgelehnt, DAUER.abgelehnt);
    return false;
  }
  // The answer is lost; a status update that arrived meanwhile still tells what the Service did.
  // A delay keeps the status, so only its own answer can confirm it.
  if (felder.aktion !== 'verzoegern' && z.bestellungen.get(id)?.status === status) return true;
  meldungZeigen(TEXTE.statusUnbestaetigt(bestellung.number), DAUER.unbestaetigt);
  return false;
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

/** Accepts a new order (a delivery with the chosen `minuten`) and prints it once confirmed. */
export async function bestellungAnnehmen(bestellung) {
  const z = stationsZustand;
  const abholung = bestellung.type === 'ABHOLUNG';
  const minuten = z.minuten;
  const extra = abholung ? { aktion: 'annehmen' } : { minuten, aktion: 'annehmen' };
  if (!(await statusSetzen(bestellung, 'ANGENOMMEN', extra))) {
    neuZeichnen();
    return;
  }
  await alarmAbgleichen();
  const druck = druckfassung(aktuell(bestellung), abholung, minuten);
  if (istGekoppelt()) {
    // The queue reports its own progress and failures; nobody waits for the paper here.
    bonsEinreihen(druck, z.kopplung.restaurantName, wirksameDruckeinstellungen())
      .catch((fehler) => umgebung.konsole.error('Bon konnte nicht eingereiht werden', fehler));
  }
  neuZeichnen();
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

/** True when a driver can be chosen for the order. */
export function fahrerWahlMoeglich(bestellung) {
  const fahrer = stationsZustand.fahrer;
  return bestellung?.type === 'LIEFERUNG' && fahrer?.modus !== 'AUS' && Array.isArray(fahrer?.liste) &&
    fahrer.liste.length > 0;
}

/** Moves an order on to `ziel`; asks for a driver first where one is wanted. */
export function weiterschalten(bestellung, ziel) {
  const z = stationsZustand;
  const fahrerFragen = fahrerWahlMoeglich(bestellung) && !bestellung.fahrer &&
    (ziel === 'UNTERWEGS' || z.fahrer.modus === 'PFLICHT');
  if (fahrerFragen) {
    z.fahrerWahl = { orderId: bestellung.id, ziel };
    neuZeichnen();
    return Promise.resolve();
  }
  return statusAnfordern(bestellung, ziel);
}

/** Opens the driver dialog to assign or change the driver without changing the status. */
export function fahrerDialogOeffnen(bestellung) {
  stationsZustand.fahrerWahl = { orderId: bestellung.id, ziel: 'zuweisen' };
  neuZeichnen();
}

/** "Abbrechen" in the driver dialog: nothing is sent. */
export function fahrerWahlAbbrechen() {
  stationsZustand.fahrerWahl = null;
  neuZeichnen();
}

/**
 * What the open driver dialog offers, or null when none is open (or its order is gone).
 * `ohneFahrer`: "Ohne Fahrer weiter"; `entfernen`: "Fahrer entfernen".
 */
export function fahrerDialog() {
  const z = stationsZustand;
  const wahl = z.fahrerWahl;
  const bestellung = wahl ? z.bestellungen.get(wahl.orderId) : null;
  if (!bestellung) return null;
  const pflicht = z.fahrer.modus === 'PFLICHT';
  return {
    bestellung,
    ziel: wahl.ziel,
    liste: z.fahrer.liste,
    aktuell: bestellung.fahrer?.id ?? null,
    ohneFahrer: wahl.ziel === 'UNTERWEGS' && !pflicht,
    entfernen: wahl.ziel === 'zuweisen' && bestellung.fahrer != null &&
      !(pflicht && (bestellung.status === 'UNTERWEGS' || bestellung.status === 'ERLEDIGT')),
  };
}

/** The detail pane's driver line for a delivery, or null where drivers play no part. */
export function fahrerZeile(bestellung) {
  if (bestellung?.fahrer?.name) return `Fahrer: ${bestellung.fahrer.name}`;
  if (!fahrerWahlMoeglich(bestellung)) return null;
  return stationsZustand.fahrer.modus === 'PFLICHT' ? 'Fahrer: noch keiner (Pflicht)' : 'Fahrer: noch keiner';
}

/** Completes the driver dialog with a driver's id, or with none. */
export async function fahrerUebernehmen(fahrerId) {
  const z = stationsZustand;
  const wahl = z.fahrerWahl;
  z.fahrerWahl = null;
  const bestellung = wahl ? z.bestellungen.get(wahl.orderId) : null;
  if (!bestellung) {
    neuZeichnen();
    return;
  }
  if (wahl.ziel !== 'zuweisen') {
    await statusSetzen(bestellung, wahl.ziel, fahrerId != null ? { fahrerId } : {});
    neuZeichnen();
    return;
  }
  await fahrerZuweisen(bestellung, fahrerId ?? null);
  neuZeichnen();
}

async function fahrerZuweisen(bestellung, fahrerId) {
  const z = stationsZustand;
  const id = bestellung.id;
  const warten = z.verbindung ? z.verbindung.fahrerAnfragen(id, fahrerId) : false;
  if (warten === false) {
    meldungZeigen(TEXTE.fahrerKeineVerbindung(bestellung.number), DAUER.fahrer);
    return;
  }
  // A status request for the same order may be in flight; its guard must outlive this request.
  const eigeneMarke = !z.sendet.has(id);
  if (eigeneMarke) z.sendet.add(id);
  let antwort;
  try {
    neuZeichnen();
    antwort = await warten;
  } finally {
    if (eigeneMarke) z.sendet.delete(id);
  }
  speichern(antwort?.bestellung);
  if (!antwort) meldungZeigen(TEXTE.fahrerUnbestaetigt(bestellung.number), DAUER.fahrer);
  else if (!antwort.ok) meldungZeigen(antwort.text || TEXTE.fahrerAbgelehnt, DAUER.fahrer);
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
  const gesendet = stationsZustand.verbindung?.senden({ typ: 'ausweisFehlt', orderId: bestellung.id }) ?? false;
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
