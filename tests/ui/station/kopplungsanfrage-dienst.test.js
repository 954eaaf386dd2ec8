// Pairing over real HTTP against the simulated Service, then the first greeting over the real
// socket. Real timers here: the HTTP client keeps timers of its own that must not meet a fake clock.

import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { testUmgebung } from '../hilfen/umgebung.js';
import { FalscheBruecke } from '../hilfen/host.js';
import { warteBis } from '../hilfen/warten.js';
import { umgebungSetzen } from '../../../ui/station/umgebung.js';
import { dienstStarten, TEXT_CODE_FALSCH } from '../../../sim/dienst/index.js';
import { geraetKoppeln } from '../../../ui/station/kopplungsanfrage.js';
import { meldungSetzen, stationsZustand as z, zustandZuruecksetzen } from '../../../ui/station/zustand.js';
import { hakenZuruecksetzen } from '../../../ui/station/haken.js';
import { verbindungBeenden } from '../../../ui/station/dienstzugang.js';

let dienst;

beforeEach(async () => {
  dienst = await dienstStarten({ seed: 42 });
  testUmgebung({ bruecke: new FalscheBruecke() });
  umgebungSetzen({ WebSocket, fetch: globalThis.fetch });
  zustandZuruecksetzen();
  hakenZuruecksetzen();
});

afterEach(async () => {
  verbindungBeenden();
  meldungSetzen(null);
  await dienst.close();
});

const neu = (mehr = {}) => ({ type: 'LIEFERUNG', status: 'NEU', ...mehr });

test('pairing with a code stores the pairing and the greeting fills the station', async () => {
  const falsch = geraetKoppeln('000000', 'PC Kasse', dienst.url);
  await assert.rejects(falsch, { message: TEXT_CODE_FALSCH });
  dienst.neueBestellung(neu());
  const code = dienst.codeAusgeben();
  z.appVersion = '1.0.7';
  await geraetKoppeln(code, 'PC Kasse', `${dienst.url}/`);
  assert.deepEqual(dienst.kopplungsAnfragen.at(-1), { code, name: 'PC Kasse', appVersion: 'win-1.0.7' });
  assert.equal(z.kopplung.restaurantName, 'Pizzeria Bella Napoli');
  assert.equal(z.kopplung.geraetName, 'PC Kasse');
  await warteBis(() => z.bestellungen.size === 1, { text: 'Begrüßung' });
  assert.equal(z.verbindungszustand, 'verbunden');
  assert.equal(z.fahrer.modus, 'OPTIONAL');
  assert.equal(z.pause, false);
  const hb = await dienst.warteAufNachricht('heartbeat');
  assert.deepEqual(hb, { typ: 'heartbeat', akku: null, appVersion: 'win-1.0.7', pong: true });
  await assert.rejects(geraetKoppeln(code, 'PC Kasse', dienst.url), { message: TEXT_CODE_FALSCH }, 'a code works once');
});

test('an unreachable Service gives the network text', async () => {
  const port = dienst.port;
  await dienst.close();
  dienst = await dienstStarten();
  await assert.rejects(geraetKoppeln('123456', 'PC', `ws://127.0.0.1:${port}`),
    { message: 'Server nicht erreichbar – Internetverbindung prüfen.' });
});

test('a pairing request the simulator refuses without JSON shows the general text', async () => {
  dienst.kopplungSetzen({ status: 502, text: '<html>Bad Gateway</html>', typ: 'text/html' });
  await assert.rejects(geraetKoppeln(dienst.codeAusgeben(), 'PC', dienst.url), { message: 'Verbinden fehlgeschlagen.' });
});
