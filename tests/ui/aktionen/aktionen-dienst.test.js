// Order actions against the simulated Service over a real loopback socket. The station's clock
// is faked once the connection is up; the sockets and the simulator's own timers are real.

import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { testUmgebung, mikrotasks } from '../hilfen/umgebung.js';
import { FalscheBruecke } from '../hilfen/host.js';
import { warteBis } from '../hilfen/warten.js';
import { THEKE } from '../hilfen/station.js';
import { umgebungSetzen } from '../../../ui/station/umgebung.js';
import { dienstStarten } from '../../../sim/dienst/index.js';
import { verbindungAufbauen, verbindungBeenden } from '../../../ui/station/dienstzugang.js';
import { nachrichtVerarbeiten } from '../../../ui/station/nachrichten.js';
import { stationsZustand as z, zustandZuruecksetzen } from '../../../ui/station/zustand.js';
import { uhrzeitBerlin } from '../../../ui/station/bestellung.js';
import { warteschlangeZuruecksetzen } from '../../../ui/druck/warteschlange.js';
import { alarmsteuerungZuruecksetzen } from '../../../ui/alarm/alarmsteuerung.js';
import '../../../ui/alarm/erinnerung.js';
import { ablehnGrundWaehlen, bestellungAblehnen, bestellungAnnehmen } from '../../../ui/aktionen/aktionen.js';
import { fahrerUebernehmen, weiterschalten } from '../../../ui/aktionen/fahrer.js';

let dienst;
let umg;
let sockets;

// Every client socket is waited for until it is closed, so none clears a timer under the next
// test's fake clock.
class StationsSocket extends WebSocket {
  constructor(...argumente) {
    super(...argumente);
    sockets.push(this);
  }
}

beforeEach(async () => {
  dienst = await dienstStarten({ seed: 7 });
  umg = testUmgebung({ bruecke: new FalscheBruecke(), speicher: { drucker: THEKE } });
  sockets = [];
  umgebungSetzen({ WebSocket: StationsSocket });
  zustandZuruecksetzen();
  warteschlangeZuruecksetzen();
  alarmsteuerungZuruecksetzen();
});

afterEach(async () => {
  verbindungBeenden();
  await warteBis(() => sockets.every((ws) => ws.readyState === WebSocket.CLOSED), { text: 'Sockets zu' });
  warteschlangeZuruecksetzen();
  mock.timers.reset();
  await dienst.close();
});

async function verbinden() {
  const schluessel = dienst.geraetAnlegen('Kasse 1');
  z.kopplung = { apiUrl: dienst.url, geraeteschluessel: schluessel, restaurantName: 'Pizzeria', geraetName: 'Kasse 1' };
  // Faked before connecting, so that every timer of the connection runs on the fake clock.
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: Date.now() });
  verbindungAufbauen(nachrichtVerarbeiten);
  await warteBis(() => z.verbindungszustand === 'verbunden', { text: 'verbunden' });
}

async function neueBestellung(mehr = {}) {
  const b = dienst.neueBestellung({ status: 'NEU', type: 'LIEFERUNG', ...mehr });
  await warteBis(() => z.bestellungen.has(b.id) && z.alarm === 'bestellung', { text: 'Bestellung da' });
  return b;
}

const bons = () => umg.bruecke.befehle('drucken_netz').map((a) => Buffer.from(a.argumente.daten, 'base64').toString('latin1'));

test('an accepted delivery prints the Service\'s promised time and stops the alarm', async () => {
  await verbinden();
  const b = await neueBestellung();
  z.minuten = 45;
  await bestellungAnnehmen(b);
  const gehalten = z.bestellungen.get(b.id);
  assert.equal(gehalten.status, 'ANGENOMMEN');
  assert.equal(Date.parse(gehalten.estimatedReadyAt), Date.now() + 45 * 60000);
  await warteBis(() => bons().length === 1, { text: 'Bon gedruckt' });
  assert.ok(bons()[0].includes(`Lieferzeit: ca. ${uhrzeitBerlin(gehalten.estimatedReadyAt)}`));
  assert.equal(umg.bruecke.befehle('alarm_stoppen').length, 1);
});

test('an acceptance the Service never answers counts once its status update arrived', async () => {
  await verbinden();
  const b = await neueBestellung({ type: 'ABHOLUNG' });
  dienst.antwortSetzen('nie');
  const lauf = bestellungAnnehmen(b);
  const anfrage = await dienst.warteAufNachricht('status');
  assert.equal('minuten' in anfrage, false, 'a pickup carries no minutes');
  const versprochen = new Date(Date.now() + 20 * 60000).toISOString();
  dienst.statusAendern(b.id, 'ANGENOMMEN', { estimatedReadyAt: versprochen });
  await warteBis(() => z.bestellungen.get(b.id).status === 'ANGENOMMEN', { text: 'Statusmeldung' });
  mock.timers.tick(10000);
  await lauf;
  assert.equal(z.meldung, null);
  await warteBis(() => bons().length === 1, { text: 'Bon gedruckt' });
  assert.ok(bons()[0].includes(`Abholzeit: ca. ${uhrzeitBerlin(versprochen)}`));
});

test('a decline the Service refuses shows its text and keeps the reason; the order keeps ringing', async () => {
  await verbinden();
  const b = await neueBestellung();
  ablehnGrundWaehlen(b.id, 'adresse');
  dienst.antwortSetzen({ ablehnen: 'Ablehnen ist nur im Dashboard möglich.' });
  await bestellungAblehnen(b);
  assert.equal(z.meldung, 'Ablehnen ist nur im Dashboard möglich.');
  assert.equal(z.ablehnGrund.get(b.id), 'adresse');
  assert.equal(z.bestellungen.get(b.id).status, 'NEU');
  assert.equal(z.alarm, 'bestellung');
  assert.equal(umg.bruecke.befehle('alarm_stoppen').length, 0);
  const gesendet = dienst.empfangen.filter((n) => n.typ === 'status');
  assert.deepEqual(gesendet.map((n) => [n.status, n.grund]), [['ABGELEHNT', 'adresse']]);
});

test('in PFLICHT mode a delivery is closed only with a driver, who reaches the Service with the status', async () => {
  await verbinden();
  dienst.fahrerSenden({ modus: 'PFLICHT' });
  await warteBis(() => z.fahrer.modus === 'PFLICHT', { text: 'Fahrermodus' });
  const b = await neueBestellung();
  await bestellungAnnehmen(b);
  await weiterschalten(z.bestellungen.get(b.id), 'ERLEDIGT');
  assert.deepEqual(z.fahrerWahl, { orderId: b.id, ziel: 'ERLEDIGT' });
  const fahrer = z.fahrer.liste[0];
  await fahrerUebernehmen(fahrer.id);
  const gehalten = z.bestellungen.get(b.id);
  assert.equal(gehalten.status, 'ERLEDIGT');
  assert.equal(gehalten.fahrer.id, fahrer.id);
});

test('an acceptance whose answer the dropped line lost prints once the order comes back accepted, and only that one', async () => {
  await verbinden();
  const b = await neueBestellung();
  const fremd = await neueBestellung();
  dienst.antwortSetzen('nie');
  const lauf = bestellungAnnehmen(b);
  const anfrage = await dienst.warteAufNachricht('status');
  // The Service takes the acceptance, then the line drops before its answer goes out.
  const versprochen = new Date(Date.now() + 30 * 60000).toISOString();
  dienst.bestellungen.set(b.id, { ...dienst.bestellungen.get(b.id), status: 'ANGENOMMEN', estimatedReadyAt: versprochen });
  // Another station accepts the second order meanwhile.
  dienst.bestellungen.set(fremd.id, { ...dienst.bestellungen.get(fremd.id), status: 'ANGENOMMEN', estimatedReadyAt: versprochen });
  assert.equal(anfrage.orderId, b.id);
  dienst.abbrechen();
  await lauf;
  assert.equal(z.meldung, `Keine Bestätigung vom Server für #${b.number} – bitte prüfen und gegebenenfalls noch einmal klicken.`);
  assert.equal(bons().length, 0);

  const ab = dienst.verbindungsZaehler;
  mock.timers.tick(1000);
  await dienst.warteAufVerbindung({ ab });
  await warteBis(() => z.bestellungen.get(b.id)?.status === 'ANGENOMMEN' && z.alarm === null, { text: 'Begrüßung' });
  await warteBis(() => bons().length === 1, { text: 'Bon gedruckt' });
  assert.ok(bons()[0].includes(`#${b.number}`));
  assert.ok(bons()[0].includes(`Lieferzeit: ca. ${uhrzeitBerlin(versprochen)}`));

  // Later copies of the order print nothing more.
  dienst.statusAendern(b.id, 'ANGENOMMEN', { note: 'Bitte klingeln' });
  await warteBis(() => z.bestellungen.get(b.id).note === 'Bitte klingeln', { text: 'Statusmeldung' });
  await mikrotasks(50);
  assert.equal(bons().length, 1, 'printed once, and never for the order another station accepted');
});
