// A station wired to the simulated Service over real loopback sockets, with the station's timers
// on node:test's fake clock. Use it from beforeEach/afterEach:
//
//   let s;
//   beforeEach(async () => { s = await dienstUmgebung({ seed: 7 }); });
//   afterEach(() => s.aufraeumen());
//   test('…', async () => { await s.verbinden(); s.dienst.neueBestellung(); mock.timers.tick(…); });
//
// The fake clock is switched on before anything connects, and `aufraeumen` ends the connection
// and waits until both ends of every socket are closed before it resets the clock. A timer made
// on the real clock and cleared on the fake one (or the reverse, a ws close timer cleared under
// the next test's fake clock) would otherwise keep the process alive or stall the next test.

import { mock } from 'node:test';
import WebSocket from 'ws';
import { testUmgebung } from './umgebung.js';
import { FalscheBruecke } from './host.js';
import { warteBis } from './warten.js';
import { umgebungSetzen } from '../../../ui/station/umgebung.js';
import { dienstStarten } from '../../../sim/dienst/index.js';
import { verbindungAufbauen, verbindungBeenden } from '../../../ui/station/dienstzugang.js';
import { nachrichtVerarbeiten } from '../../../ui/station/nachrichten.js';
import { stationsZustand, zustandZuruecksetzen } from '../../../ui/station/zustand.js';

function typVon(daten) {
  try {
    return JSON.parse(daten.toString())?.typ ?? null;
  } catch {
    return null;
  }
}

/**
 * @param {{seed?: number, speicher?: object, bruecke?: FalscheBruecke, uhr?: string[], jetzt?: number}} [optionen]
 */
export async function dienstUmgebung(optionen = {}) {
  mock.timers.enable({ apis: optionen.uhr ?? ['setTimeout', 'setInterval'], now: optionen.jetzt ?? Date.now() });
  const dienst = await dienstStarten({ seed: optionen.seed ?? 42 });
  const umg = testUmgebung({ bruecke: optionen.bruecke ?? new FalscheBruecke(), speicher: optionen.speicher });
  const sockets = [];
  const empfangen = [];
  class StationsSocket extends WebSocket {
    constructor(...argumente) {
      super(...argumente);
      sockets.push(this);
      // Registered before the station's own handler, so a frame listed here has been handled.
      this.on('message', (daten) => empfangen.push(typVon(daten)));
    }
  }
  umgebungSetzen({ WebSocket: StationsSocket, fetch: globalThis.fetch });
  zustandZuruecksetzen();

  return {
    dienst,
    umg,
    sockets,
    /** The `typ` of every frame that reached the station (null for one that is no JSON object). */
    empfangen,
    /** Pairs the station with a fresh device key and waits until it is connected and has said hello. */
    async verbinden({ restaurantName = 'Alt', geraetName = 'Kasse 1' } = {}) {
      const schluessel = dienst.geraetAnlegen(geraetName);
      stationsZustand.kopplung = { apiUrl: dienst.url, geraeteschluessel: schluessel, restaurantName, geraetName };
      const marke = dienst.marke();
      verbindungAufbauen(nachrichtVerarbeiten);
      await warteBis(() => stationsZustand.verbindungszustand === 'verbunden', { text: 'verbunden' });
      await dienst.warteAufNachricht('heartbeat', { ab: marke });
      return schluessel;
    },
    async aufraeumen() {
      verbindungBeenden();
      await warteBis(() => sockets.every((ws) => ws.readyState === WebSocket.CLOSED), { text: 'Sockets zu' });
      await dienst.ruhe();
      mock.timers.reset();
      await dienst.close();
    },
  };
}
