// A paired station with its real Service connection over a fake socket, a recording fake host
// and node:test's fake clock (Date included). The test plays the Service: it reads the frames
// the station sent and answers them, or lets them time out.

import { mock } from 'node:test';
import { testUmgebung, mikrotasks } from './umgebung.js';
import { FalscheBruecke } from './host.js';
import { FalscherWebSocket as WS } from './websocket.js';
import { verbindungAufbauen, verbindungBeenden } from '../../../ui/station/dienstzugang.js';
import { nachrichtVerarbeiten } from '../../../ui/station/nachrichten.js';
import { stationsZustand as z, zustandZuruecksetzen } from '../../../ui/station/zustand.js';
import { hakenSetzen } from '../../../ui/station/haken.js';
import { warteschlangeZuruecksetzen } from '../../../ui/druck/warteschlange.js';
import { alarmsteuerungZuruecksetzen } from '../../../ui/alarm/alarmsteuerung.js';
import { stationAnhalten } from '../../../ui/station/start.js';
// Loaded for their seams, as ui/main.js does.
import '../../../ui/alarm/erinnerung.js';
import '../../../ui/aktionen/aktionen.js';

/** 2025-03-05 12:00 UTC. */
export const START = Date.UTC(2025, 2, 5, 12, 0);
export const MINUTE = 60000;

export const THEKE = JSON.stringify({ address: 'tcp:127.0.0.1:9100', name: 'Theke' });
export const KUECHE = JSON.stringify({ address: 'tcp:127.0.0.1:9101', name: 'Küche' });
export const KOPPLUNG = { apiUrl: 'ws://127.0.0.1:9', geraeteschluessel: 'k1', restaurantName: 'Pizzeria Test', geraetName: 'Kasse' };

export const iso = (ms) => new Date(ms).toISOString();

let nummer = 100;

/** An order record; `mehr` overrides any field. */
export function bestellung(mehr = {}) {
  nummer += 1;
  return {
    id: `b-${nummer}`,
    number: nummer,
    status: 'NEU',
    type: 'LIEFERUNG',
    createdAt: iso(START - 5 * MINUTE),
    customerName: 'Erika Muster',
    customerPhone: '030 123456',
    street: 'Hauptstr.',
    houseNumber: '1',
    zip: '10115',
    city: 'Berlin',
    items: [{ name: 'Pizza Margherita', sizeName: '30 cm', quantity: 2, totalCents: 1800, options: [] }],
    totalCents: 1800,
    paymentMethod: 'BAR',
    ...mehr,
  };
}

/**
 * Sets up the station. `verbunden: false` leaves the socket unopened (no connection);
 * `gekoppelt: false` leaves it unpaired without a connection object.
 * @param {{speicher?: object, antworten?: object, verbunden?: boolean, gekoppelt?: boolean,
 *   bestellungen?: object[], jetzt?: number}} [optionen]
 */
export function station(optionen = {}) {
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: optionen.jetzt ?? START });
  const bruecke = new FalscheBruecke(optionen.antworten);
  const umg = testUmgebung({ bruecke, speicher: { drucker: THEKE, ...optionen.speicher } });
  zustandZuruecksetzen();
  warteschlangeZuruecksetzen();
  alarmsteuerungZuruecksetzen();
  const renders = [];
  hakenSetzen({ ansichtZeichnen: (zustand) => renders.push({ sendet: [...zustand.sendet], meldung: zustand.meldung }) });
  // The register link and the updater have flows and tests of their own (tests/ui/kasse,
  // tests/ui/aktualisierung); here they only have to be present for the start to go ahead.
  hakenSetzen({ kasseStarten: async () => {}, kassenSenden: async () => {}, kassenEinreihen: () => {} });
  hakenSetzen({ updatePruefen: async () => {}, updateInstallieren: async () => {} });
  for (const b of optionen.bestellungen ?? []) z.bestellungen.set(b.id, b);
  let ws = null;
  if (optionen.gekoppelt !== false) {
    z.kopplung = { ...KOPPLUNG };
    verbindungAufbauen(nachrichtVerarbeiten);
    ws = WS.letzter;
    if (optionen.verbunden !== false) ws.oeffnen();
  }
  return {
    ...umg,
    renders,
    ws,
    /** Host commands of one name, as their arguments. */
    befehle: (name) => bruecke.befehle(name).map((a) => a.argumente),
    /** The station's last frame of a `typ`. */
    letzte: (typ) => ws.typen(typ).at(-1),
    /** Answers a request frame as the Service does. */
    antworten(anfrage, antwort) {
      ws.empfangen({ typ: 'status.antwort', anfrageId: anfrage.anfrageId, ...antwort });
    },
    /** Delivers a Service message to the station's dispatcher. */
    empfangen(nachricht) {
      ws.empfangen(nachricht);
    },
    /** The bytes of every print command sent to the host, as latin-1 text (enough for ASCII). */
    gedruckt(befehl = 'drucken_netz') {
      return bruecke.befehle(befehl).map((a) => ({ ...a.argumente, text: Buffer.from(a.argumente.daten, 'base64').toString('latin1') }));
    },
  };
}

/**
 * Ends what a test started, while the fake clock that made the timers is still on: requests cut
 * short by the end of the connection finish first, so none of them starts a real timer later.
 */
export async function aufraeumen() {
  stationAnhalten();
  verbindungBeenden();
  await ruhe();
  warteschlangeZuruecksetzen();
  zustandZuruecksetzen();
  mock.timers.reset();
}

/** Runs the fake clock forward and lets the promises that wake up settle. */
export async function ticken(ms) {
  mock.timers.tick(ms);
  await ruhe();
}

/** Lets every pending promise continuation run (setImmediate is not faked). */
export async function ruhe() {
  await mikrotasks(20);
  await new Promise((fertig) => setImmediate(fertig));
  await mikrotasks(20);
}
