// The driver: who may be chosen, the driver dialog (opened when an order moves on and a driver
// is wanted, or to change the driver) and the request that assigns one.

import { meldungZeigen, neuZeichnen, stationsZustand } from '../station/zustand.js';
import { antwortAbwarten } from './anfrage.js';
import { DAUER, statusAnfordern, statusSetzen } from './aktionen.js';
import { fahrerAnfragen } from '../station/dienstzugang.js';

const TEXTE = Object.freeze({
  keineVerbindung: (n) => `Keine Verbindung zum Server – Fahrer für #${n} wurde NICHT gespeichert.`,
  abgelehnt: 'Fahrer konnte nicht gespeichert werden.',
  unbestaetigt: (n) => `Keine Bestätigung vom Server für #${n} – bitte prüfen.`,
});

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
  const id = bestellung.id;
  const warten = fahrerAnfragen(id, fahrerId);
  if (warten === false) {
    meldungZeigen(TEXTE.keineVerbindung(bestellung.number), DAUER.fahrer);
    return;
  }
  const antwort = await antwortAbwarten(id, warten);
  if (!antwort) meldungZeigen(TEXTE.unbestaetigt(bestellung.number), DAUER.fahrer);
  else if (!antwort.ok) meldungZeigen(antwort.text || TEXTE.abgelehnt, DAUER.fahrer);
}
