import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { testUmgebung, mikrotasks, naechsteAufgabe } from '../hilfen/umgebung.js';
import { FalscheBruecke } from '../hilfen/host.js';
import {
  meldungSetzen,
  meldungZeigen,
  neuZeichnen,
  neueBestellungen,
  popupBestellung,
  stationsZustand as z,
  trayStatusMelden,
  wirksameDruckeinstellungen,
  zustandZuruecksetzen,
} from '../../../ui/station/zustand.js';
import { hakenSetzen } from '../../../ui/station/haken.js';

let umg;
beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 1_700_000_000_000 });
  umg = testUmgebung({ bruecke: new FalscheBruecke() });
  zustandZuruecksetzen();
});
afterEach(() => mock.timers.reset());

function bestellung(id, status, createdAt) {
  return { id, status, createdAt, number: id, type: 'ABHOLUNG', items: [], totalCents: 100 };
}

test('a fresh state reads the three settings groups from storage and starts with the listed values', () => {
  testUmgebung({ speicher: { ton: '{"lautstaerke":0.5}', druckoptionen: 'kaputt', app: '{"bildschirmAn":true}' } });
  zustandZuruecksetzen();
  assert.deepEqual(z.ton, { ton: 'klassik', lautstaerke: 0.5, systemAnheben: true });
  assert.equal(z.druckOptionen.codepage, 19);
  assert.equal(z.app.bildschirmAn, true);
  assert.equal(z.getrenntSeit, 1_700_000_000_000);
  assert.deepEqual(
    [z.appVersion, z.verbindungszustand, z.filter, z.minuten, z.ansicht, z.druckZiel, z.tresiloCode],
    ['0.1.0', 'getrennt', 'offen', 30, 'liste', 'theke', ''],
  );
  assert.deepEqual(z.fahrer, { modus: 'AUS', aufBon: false, liste: [] });
  assert.deepEqual(z.lautstaerke, { stumm: false, pegel: 1 });
  assert.deepEqual(z.drucker, {
    printsEnabled: true, copies: 1, paperWidth: 80, kitchenFooter: true, mapsQr: true,
    printerAddress: null, printerName: null,
  });
});

test('neueBestellungen lists only "NEU", oldest first', () => {
  z.bestellungen.set('a', bestellung('a', 'NEU', '2025-01-05T10:00:00Z'));
  z.bestellungen.set('b', bestellung('b', 'ANGENOMMEN', '2025-01-05T08:00:00Z'));
  z.bestellungen.set('c', bestellung('c', 'NEU', '2025-01-05T09:00:00Z'));
  assert.deepEqual(neueBestellungen().map((b) => b.id), ['c', 'a']);
  assert.equal(popupBestellung().id, 'c');
  z.popupVerborgen = 'c';
  assert.equal(popupBestellung(), null, 'a hidden pop-up stays hidden while its order is new');
  z.bestellungen.set('c', bestellung('c', 'ANGENOMMEN', '2025-01-05T09:00:00Z'));
  assert.equal(popupBestellung().id, 'a');
});

test('wirksameDruckeinstellungen takes local overrides only where they are set', () => {
  z.drucker = { ...z.drucker, printsEnabled: true, copies: 1, paperWidth: 80, printerAddress: 'win:X' };
  z.druckOptionen = { ...z.druckOptionen, copies: 2, paperWidth: null, printsEnabled: false };
  const e = wirksameDruckeinstellungen();
  assert.deepEqual([e.printsEnabled, e.copies, e.paperWidth, e.printerAddress], [false, 2, 80, 'win:X']);
  assert.equal(z.drucker.copies, 1, 'the Service settings stay untouched');
});

test('a second message replaces the first and runs for its own full time', async () => {
  const renders = [];
  hakenSetzen({ ansichtZeichnen: (s) => renders.push(s.meldung) });
  meldungZeigen('eins', 8000);
  await naechsteAufgabe();
  mock.timers.tick(5000);
  meldungZeigen('zwei', 8000);
  await naechsteAufgabe();
  mock.timers.tick(7999);
  assert.equal(z.meldung, 'zwei');
  mock.timers.tick(1);
  assert.equal(z.meldung, null);
  await naechsteAufgabe();
  assert.deepEqual(renders, ['eins', 'zwei', null]);
});

test('renders asked for within one task are drawn once, after it; the tray hears of the change at once', async () => {
  let renders = 0;
  hakenSetzen({ ansichtZeichnen: () => renders++ });
  neuZeichnen();
  neuZeichnen();
  neuZeichnen();
  assert.equal(renders, 0);
  assert.equal(umg.bruecke.befehle('tray_status').length, 1);
  await naechsteAufgabe();
  assert.equal(renders, 1);
  neuZeichnen();
  await naechsteAufgabe();
  assert.equal(renders, 2);
});

test('a message set without expiry is not cleared by an earlier pending expiry', () => {
  meldungZeigen('kurz', 1000);
  meldungSetzen('Dieser PC wurde im Dashboard entfernt. Bitte neu verbinden.');
  mock.timers.tick(60_000);
  assert.equal(z.meldung, 'Dieser PC wurde im Dashboard entfernt. Bitte neu verbinden.');
});

test('the tray status is sent only when it changes', async () => {
  const tray = () => umg.bruecke.befehle('tray_status').map((a) => `${a.argumente.status}|${a.argumente.text}`);
  neuZeichnen();
  neuZeichnen();
  z.kopplung = { apiUrl: 'ws://x', geraeteschluessel: 'k', restaurantName: 'R', geraetName: 'G' };
  neuZeichnen();
  z.verbindungszustand = 'verbunden';
  neuZeichnen();
  z.bestellungen.set('a', bestellung('a', 'NEU', '2025-01-05T10:00:00Z'));
  trayStatusMelden();
  z.bestellungen.set('b', bestellung('b', 'NEU', '2025-01-05T10:01:00Z'));
  trayStatusMelden();
  trayStatusMelden();
  await mikrotasks();
  assert.deepEqual(tray(), [
    'getrennt|nicht eingerichtet',
    'getrennt|Keine Verbindung!',
    'verbunden|verbunden, wartet auf Bestellungen',
    'neu|1 neue Bestellung(en)',
    'neu|2 neue Bestellung(en)',
  ]);
});

test('a failing tray command is not reported', async () => {
  umg.bruecke.antworte('tray_status', () => {
    throw new Error('kein Tray');
  });
  neuZeichnen();
  await mikrotasks();
  assert.deepEqual(umg.konsole.zeilen, []);
});
