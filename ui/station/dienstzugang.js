// The station's one Service connection, made from the pairing. This module alone writes and reads
// `verbindung` (the live object) and writes what the screens show of it (`verbindungszustand`,
// `getrenntSeit`); everyone else sends through the functions at the end.
// It hands each message to the dispatcher it is given, so that the modules the dispatcher needs
// (the pairing store's unpairing among them) can sit on top of it without an import cycle.

import { umgebung } from './umgebung.js';
import { DienstVerbindung } from './dienstverbindung.js';
import { neuZeichnen, stationsZustand } from './zustand.js';

function zustandMelden(zustand) {
  const z = stationsZustand;
  z.verbindungszustand = zustand;
  if (zustand === 'verbunden') z.getrenntSeit = null;
  else if (z.getrenntSeit == null) z.getrenntSeit = umgebung.jetzt();
  neuZeichnen();
}

function weiterreichen(verarbeiten) {
  return (nachricht) => {
    // The class does not wait for the dispatch; a failure in it must still leave a trace.
    // Called at once, so each dispatch changes the store in the order the messages arrived.
    (async () => verarbeiten(nachricht))().catch((fehler) => {
      umgebung.konsole.error(`Nachricht „${nachricht.typ}“ konnte nicht verarbeitet werden`, fehler);
    });
  };
}

/**
 * Replaces any existing connection with a new one for the current pairing and starts it.
 * @param {(nachricht: object) => Promise<void>} verarbeiten the message dispatcher
 */
export function verbindungAufbauen(verarbeiten) {
  const z = stationsZustand;
  const k = z.kopplung;
  if (!k) return;
  z.verbindung?.beenden();
  const verbindung = new DienstVerbindung(
    k.apiUrl,
    k.geraeteschluessel,
    // No battery level: a counter PC runs on mains power, and WebKitGTK has no Battery Status API
    // (navigator.getBattery) to ask, so every heartbeat reports `akku` as null.
    async () => null,
    `win-${z.appVersion}`,
    weiterreichen(verarbeiten),
    zustandMelden,
  );
  z.verbindung = verbindung;
  verbindung.starten();
}

/** Ends the connection for good (unpairing); a later pairing builds a new one. */
export function verbindungBeenden() {
  const z = stationsZustand;
  const alte = z.verbindung;
  z.verbindung = null;
  alte?.beenden();
}

/** Connects at once if the connection is down ("Jetzt neu verbinden", the "online" event). */
export function verbindungNeuStarten() {
  stationsZustand.verbindung?.starten();
}

/** Sends one message to the Service; false when there is no open connection. */
export function dienstSenden(nachricht) {
  return stationsZustand.verbindung?.senden(nachricht) === true;
}

/**
 * Asks the Service for a status change; resolves with its answer (see `DienstVerbindung`), or is
 * false at once when there is no connection.
 */
export function statusAnfragen(anfrage) {
  const verbindung = stationsZustand.verbindung;
  return verbindung ? verbindung.statusAnfragen(anfrage) : false;
}

/** Asks the Service to assign a driver (null: none); false at once without a connection. */
export function fahrerAnfragen(orderId, fahrerId) {
  const verbindung = stationsZustand.verbindung;
  return verbindung ? verbindung.fahrerAnfragen(orderId, fahrerId) : false;
}
