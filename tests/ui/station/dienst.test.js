// The real Service connection and dispatcher against the simulated Service over a real loopback
// socket. Fake timers drive only the station's clock (the simulator keeps real ones).

import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { mikrotasks } from '../hilfen/umgebung.js';
import { warteBis } from '../hilfen/warten.js';
import { dienstUmgebung } from '../hilfen/dienst.js';
import { stationsZustand as z } from '../../../ui/station/zustand.js';
import { hakenZuruecksetzen } from '../../../ui/station/haken.js';
import { dienstSenden, fahrerAnfragen, statusAnfragen, verbindungNeuStarten } from '../../../ui/station/dienstzugang.js';

let s;
let dienst;
let umg;

beforeEach(async () => {
  s = await dienstUmgebung({ seed: 42 });
  ({ dienst, umg } = s);
  hakenZuruecksetzen();
});

afterEach(() => s.aufraeumen());

const gekoppeltVerbinden = () => s.verbinden();

const neu = (mehr = {}) => ({ type: 'LIEFERUNG', status: 'NEU', ...mehr });

test('a new order is acknowledged with "empfangen" and selected; names from the greeting are kept current', async () => {
  await gekoppeltVerbinden();
  assert.equal(z.kopplung.restaurantName, 'Pizzeria Bella Napoli');
  assert.equal(umg.speicher.json('kopplung').restaurantName, 'Pizzeria Bella Napoli');
  const b = dienst.neueBestellung(neu());
  const empfangen = await dienst.warteAufNachricht('empfangen');
  assert.equal(empfangen.orderId, b.id);
  await warteBis(() => z.gewaehlt === b.id, { text: 'gewählt' });
  assert.equal(z.bestellungen.get(b.id).number, b.number);
});

test('bad frames from the Service change nothing and the line stays up', async () => {
  await gekoppeltVerbinden();
  const vorher = z.bestellungen.size;
  for (const text of ['{', '42', '{"typ":"bestellung"}', '{"typ":"bestellung","bestellung":[1]}',
    '{"typ":"bestellung.status","bestellung":{"id":"x"}}', '{"ohne":"typ"}']) dienst.rohSenden(text);
  dienst.hinweisSenden('danach');
  await warteBis(() => z.meldung === 'danach', { text: 'Hinweis' });
  assert.equal(z.bestellungen.size, vorher);
  assert.equal(z.verbindungszustand, 'verbunden');
});

test('after a drop the station reconnects and reports the orders it missed', async () => {
  await gekoppeltVerbinden();
  dienst.neueBestellung(neu());
  await dienst.warteAufNachricht('empfangen');
  dienst.abbrechen();
  await warteBis(() => z.verbindungszustand === 'getrennt', { text: 'getrennt' });
  dienst.neueBestellung(neu());
  dienst.neueBestellung(neu({ type: 'ABHOLUNG' }));
  mock.timers.tick(999);
  await mikrotasks();
  assert.equal(dienst.verbindungsZaehler, 1);
  mock.timers.tick(1);
  await dienst.warteAufVerbindung({ ab: 1 });
  await warteBis(() => z.meldung != null, { text: 'Meldung' });
  assert.equal(z.meldung, '2 Bestellung(en) nach der Unterbrechung nachgeladen.');
  assert.equal(z.bestellungen.size, 3);
  mock.timers.tick(10000);
  assert.equal(z.meldung, null);
});

test('close 4001 keeps the station away until starten; 4002 brings it back after 30 s', async () => {
  await gekoppeltVerbinden();
  dienst.schliessen(4001, 'zu viele Geräte');
  await warteBis(() => z.verbindungszustand === 'getrennt', { text: 'getrennt' });
  mock.timers.tick(300000);
  await mikrotasks();
  assert.equal(dienst.verbindungsZaehler, 1);
  assert.notEqual(z.kopplung, null, '4001 does not unpair');
  verbindungNeuStarten();
  await dienst.warteAufVerbindung({ ab: 1 });
  await warteBis(() => z.verbindungszustand === 'verbunden', { text: 'wieder verbunden' });

  dienst.schliessen(4002);
  await warteBis(() => z.verbindungszustand === 'getrennt', { text: 'getrennt nach 4002' });
  mock.timers.tick(29999);
  await mikrotasks();
  assert.equal(dienst.verbindungsZaehler, 2);
  mock.timers.tick(1);
  await dienst.warteAufVerbindung({ ab: 2 });
});

test('requests are answered, refused and timed out', async () => {
  await gekoppeltVerbinden();
  const b = dienst.neueBestellung(neu());
  await warteBis(() => z.bestellungen.has(b.id));

  const ok = await statusAnfragen({ orderId: b.id, status: 'ANGENOMMEN', aktion: 'annehmen', minuten: 45 });
  assert.equal(ok.ok, true);
  assert.equal(ok.bestellung.status, 'ANGENOMMEN');
  const anfrage = await dienst.warteAufNachricht('status');
  assert.equal(anfrage.minuten, 45);
  await warteBis(() => z.bestellungen.get(b.id).status === 'ANGENOMMEN', { text: 'Statusmeldung' });

  dienst.antwortSetzen({ ablehnen: 'Bestellung wurde bereits storniert.' });
  const nein = await statusAnfragen({ orderId: b.id, status: 'ERLEDIGT' });
  assert.deepEqual([nein.ok, nein.text], [false, 'Bestellung wurde bereits storniert.']);
  assert.ok(umg.konsole.texte('warn').includes('Dienst lehnt Status ab: Bestellung wurde bereits storniert.'));

  dienst.antwortSetzen('ok');
  const falsch = await statusAnfragen({ orderId: b.id, status: 'ABHOLBEREIT' });
  assert.equal(falsch.ok, false, 'the Service refuses a pickup state for a delivery');

  dienst.antwortSetzen('nie');
  const marke = dienst.marke();
  const still = fahrerAnfragen(b.id, 'f-1');
  await dienst.warteAufNachricht('fahrer', { ab: marke });
  mock.timers.tick(10000);
  assert.equal(await still, null);

  dienst.antwortSetzen({ spaet: 1 });
  const spaet = fahrerAnfragen(b.id, 'f-2');
  mock.timers.tick(10000);
  assert.equal(await spaet, null, 'an answer after the time-out is not waited for');
  await warteBis(() => z.bestellungen.get(b.id).fahrer?.id === 'f-2', { text: 'späte Statusmeldung' });
});

test('a drop while a request waits ends the request at once', async () => {
  await gekoppeltVerbinden();
  const b = dienst.neueBestellung(neu());
  await warteBis(() => z.bestellungen.has(b.id));
  dienst.antwortSetzen('nie');
  const anfrage = statusAnfragen({ orderId: b.id, status: 'ANGENOMMEN', aktion: 'annehmen', minuten: 30 });
  await dienst.warteAufNachricht('status');
  dienst.abbrechen();
  assert.equal(await anfrage, null);
});

test('silence after the first pong rebuilds the connection at once', async () => {
  await gekoppeltVerbinden();
  await warteBis(() => s.empfangen.includes('pong'), { text: 'pong' });
  dienst.pongSetzen(false);
  const marke = dienst.marke();
  mock.timers.tick(30000);
  await dienst.warteAufNachricht('heartbeat', { ab: marke });
  mock.timers.tick(14999);
  await mikrotasks();
  assert.equal(dienst.verbindungsZaehler, 1);
  mock.timers.tick(1);
  await dienst.warteAufVerbindung({ ab: 1 });
  assert.ok(umg.konsole.texte('warn').includes('Keine Antwort auf Heartbeat – Verbindung wird neu aufgebaut'));
});

test('a Service that never answers pong is never dropped for silence', async () => {
  dienst.pongSetzen(false);
  await gekoppeltVerbinden();
  for (let i = 0; i < 10; i++) {
    const marke = dienst.marke();
    mock.timers.tick(30000);
    await dienst.warteAufNachricht('heartbeat', { ab: marke });
  }
  mock.timers.tick(15000);
  await mikrotasks();
  assert.equal(dienst.verbindungsZaehler, 1);
  assert.equal(z.verbindungszustand, 'verbunden');
});

test('"entfernt" unpairs; the removed key is refused with 4001', async () => {
  const schluessel = await gekoppeltVerbinden();
  dienst.entfernen();
  await warteBis(() => z.kopplung === null, { text: 'entkoppelt' });
  assert.equal(z.meldung, 'Dieser PC wurde im Dashboard entfernt. Bitte neu verbinden.');
  assert.equal(dienstSenden({ typ: 'heartbeat' }), false, 'the connection is gone');
  assert.equal(umg.bruecke.geheimnisse.has('geraeteschluessel'), false);
  await dienst.warteAufTrennung();
  assert.equal(dienst.geraete.has(schluessel), false);
});

test('settings, drivers, pause and a driver settlement request reach the station', async () => {
  await gekoppeltVerbinden();
  dienst.einstellungenSenden({ paperWidth: 58 });
  dienst.fahrerSenden({ modus: 'PFLICHT' });
  dienst.pauseSetzen(true);
  await warteBis(() => z.pause === true, { text: 'Pause' });
  assert.equal(z.drucker.paperWidth, 58);
  assert.equal(z.fahrer.modus, 'PFLICHT');
  dienstSenden({ typ: 'fahrerAbrechnung' });
  await warteBis(() => z.meldung != null, { text: 'Abrechnungsmeldung' });
  assert.equal(z.meldung, 'Fahrer-Abrechnung konnte nicht gedruckt werden – Drucker prüfen.',
    'without the print module the settlement cannot print, and says so');
});
