import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { testUmgebung, mikrotasks } from '../hilfen/umgebung.js';
import { FalscherWebSocket as WS } from '../hilfen/websocket.js';
import { DienstVerbindung, dienstAdresse } from '../../../ui/station/dienstverbindung.js';

let umg;
let zustaende;
let nachrichten;

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 1_700_000_000_000 });
  umg = testUmgebung({ jetzt: () => Date.now() });
  zustaende = [];
  nachrichten = [];
});
afterEach(() => mock.timers.reset());

function neu() {
  return new DienstVerbindung('ws://127.0.0.1:8080/', 'schlüssel/+ 1', async () => null, 'win-1.2.3',
    (n) => nachrichten.push(n), (z) => zustaende.push(z));
}

async function verbunden() {
  const v = neu();
  v.starten();
  WS.letzter.oeffnen();
  await mikrotasks();
  return v;
}

function bestellung(id, status = 'NEU') {
  return { id, number: 42, status, createdAt: '2025-01-05T10:00:00Z', items: [] };
}

test('the address drops one trailing slash and URL-encodes the key', () => {
  assert.equal(dienstAdresse('ws://192.168.0.10:8080/', 'a b/+'), 'ws://192.168.0.10:8080/geraet?key=a%20b%2F%2B');
  assert.equal(dienstAdresse('wss://x.de', 'k'), 'wss://x.de/geraet?key=k');
});

test('opening reports "verbinde" then "verbunden" and sends a heartbeat at once and every 30 s', async () => {
  const v = await verbunden();
  const ws = WS.letzter;
  assert.equal(ws.url, 'ws://127.0.0.1:8080/geraet?key=schl%C3%BCssel%2F%2B%201');
  assert.deepEqual(zustaende, ['verbinde', 'verbunden']);
  assert.deepEqual(ws.typen('heartbeat'), [{ typ: 'heartbeat', akku: null, appVersion: 'win-1.2.3', pong: true }]);
  mock.timers.tick(30000);
  await mikrotasks();
  assert.equal(ws.typen('heartbeat').length, 2);
  v.beenden();
});

test('back-off waits 1, 2, 4, 8, 16, 30, 30 s and an open resets it', async () => {
  const v = neu();
  v.starten();
  const warten = [];
  for (let i = 0; i < 7; i++) {
    const anzahl = WS.alle.length;
    WS.letzter.schliessen(1006);
    let ms = 0;
    while (WS.alle.length === anzahl) {
      mock.timers.tick(1000);
      ms += 1000;
    }
    warten.push(ms / 1000);
  }
  assert.deepEqual(warten, [1, 2, 4, 8, 16, 30, 30]);
  WS.letzter.oeffnen();
  await mikrotasks();
  WS.letzter.schliessen(1006);
  assert.equal(v.wartezeit, 2000, 'after an open the next wait is 1 s again');
  v.beenden();
});

test('close 4001 stops reconnecting until starten; 4002 waits 30 s', async () => {
  const v = await verbunden();
  WS.letzter.schliessen(4001);
  mock.timers.tick(120000);
  assert.equal(WS.alle.length, 1);
  assert.equal(v.zustand, 'getrennt');
  v.starten();
  assert.equal(WS.alle.length, 2, 'starten connects at once');
  WS.letzter.oeffnen();
  WS.letzter.schliessen(4002);
  mock.timers.tick(29999);
  assert.equal(WS.alle.length, 2);
  mock.timers.tick(1);
  assert.equal(WS.alle.length, 3);
  WS.letzter.schliessen(1006);
  mock.timers.tick(29999);
  assert.equal(WS.alle.length, 3, 'after 4002 the waits stay at 30 s until a connection opens');
  mock.timers.tick(1);
  assert.equal(WS.alle.length, 4);
  v.beenden();
});

test('a socket that cannot be created stays "verbinde" and is retried', () => {
  WS.erstellFehler = new SyntaxError('bad url');
  const v = neu();
  v.starten();
  assert.equal(v.zustand, 'verbinde');
  assert.equal(WS.alle.length, 0);
  WS.erstellFehler = null;
  mock.timers.tick(1000);
  assert.equal(WS.alle.length, 1);
  v.beenden();
});

test('starten while a retry waits connects at once without changing the wait', () => {
  const v = neu();
  v.starten();
  for (let i = 0; i < 4; i++) {
    WS.letzter.schliessen(1006);
    mock.timers.tick(v.wartezeit / 2);
    mock.timers.tick(v.wartezeit / 2);
  }
  WS.letzter.schliessen(1006);
  const wartezeit = v.wartezeit;
  const anzahl = WS.alle.length;
  v.starten();
  assert.equal(WS.alle.length, anzahl + 1);
  assert.equal(v.wartezeit, wartezeit);
  mock.timers.tick(60000);
  assert.equal(WS.alle.length, anzahl + 1, 'the cancelled attempt does not run as well');
  v.beenden();
});

test('silence never rebuilds a connection whose Service never answered "pong"', async () => {
  const v = await verbunden();
  mock.timers.tick(10 * 60000);
  await mikrotasks();
  assert.equal(WS.alle.length, 1);
  v.starten();
  assert.equal(WS.alle.length, 1);
  v.beenden();
});

test('after the first pong, 15 s of silence after a heartbeat rebuilds at once', async () => {
  const v = await verbunden();
  WS.letzter.empfangen({ typ: 'pong' });
  mock.timers.tick(14999);
  await mikrotasks();
  assert.equal(WS.alle.length, 1, 'the pong arrived after the first heartbeat');
  mock.timers.tick(15001);
  await mikrotasks();
  mock.timers.tick(14999);
  assert.equal(WS.alle.length, 1);
  mock.timers.tick(1);
  assert.equal(WS.alle.length, 2, 'rebuilt without back-off');
  assert.ok(umg.konsole.texte('warn').includes('Keine Antwort auf Heartbeat – Verbindung wird neu aufgebaut'));
  assert.deepEqual(zustaende.slice(-2), ['getrennt', 'verbinde']);
  v.beenden();
});

test('any message after a heartbeat counts as a sign of life', async () => {
  const v = await verbunden();
  WS.letzter.empfangen({ typ: 'pong' });
  mock.timers.tick(30000);
  await mikrotasks();
  WS.letzter.empfangen('kein json');
  mock.timers.tick(15000);
  assert.equal(WS.alle.length, 1);
  v.beenden();
});

test('starten on a silent open socket rebuilds it once a pong was seen, else sends a heartbeat', async () => {
  const v = await verbunden();
  mock.timers.tick(1000);
  v.starten();
  await mikrotasks();
  assert.equal(WS.letzter.typen('heartbeat').length, 2);
  WS.letzter.empfangen({ typ: 'pong' });
  // Jump the clock without running the heartbeat timers, as after a suspended PC.
  mock.timers.setTime(Date.now() + 45001);
  v.starten();
  assert.equal(WS.alle.length, 2);
  assert.ok(umg.konsole.texte('warn').includes('Verbindung lange still – wird neu aufgebaut'));
  v.beenden();
});

test('requests are answered, refused, time out, or end with the socket', async () => {
  const v = await verbunden();
  const ws = WS.letzter;
  const antwort = v.statusAnfragen({ orderId: 'o1', status: 'ANGENOMMEN', minuten: 30 });
  const gesendet = ws.typen('status')[0];
  assert.deepEqual(Object.keys(gesendet), ['typ', 'orderId', 'status', 'minuten', 'anfrageId']);
  assert.match(gesendet.anfrageId, /^[0-9a-z]+-[0-9a-z]{1,8}$/);
  assert.ok(umg.konsole.texte('info').includes('Status gesendet: ANGENOMMEN für o1'));
  ws.empfangen({ typ: 'status.antwort', anfrageId: gesendet.anfrageId, ok: true, bestellung: bestellung('o1', 'ANGENOMMEN') });
  assert.deepEqual(await antwort, { ok: true, text: undefined, bestellung: bestellung('o1', 'ANGENOMMEN') });

  const abgelehnt = v.fahrerAnfragen('o1', 'f7');
  const fahrer = ws.typen('fahrer')[0];
  assert.deepEqual(Object.keys(fahrer), ['typ', 'orderId', 'fahrerId', 'anfrageId']);
  ws.empfangen({ typ: 'status.antwort', anfrageId: fahrer.anfrageId, ok: false, text: 'Fahrer ist nicht da' });
  assert.equal((await abgelehnt).text, 'Fahrer ist nicht da');
  assert.ok(umg.konsole.texte('warn').includes('Dienst lehnt Status ab: Fahrer ist nicht da'));

  const still = v.statusAnfragen({ orderId: 'o2', status: 'ERLEDIGT' });
  mock.timers.tick(9999);
  assert.equal(v.offeneAnfragen.size, 1);
  mock.timers.tick(1);
  assert.equal(await still, null);
  assert.equal(v.offeneAnfragen.size, 0);

  const abgebrochen = v.statusAnfragen({ orderId: 'o3', status: 'ERLEDIGT' });
  ws.schliessen(1006);
  assert.equal(await abgebrochen, null, 'a drop completes the request at once');
  assert.equal(v.statusAnfragen({ orderId: 'o3', status: 'ERLEDIGT' }), false);
  assert.ok(umg.konsole.texte('warn').includes(
    'Nachricht „status“ nicht gesendet – keine offene Verbindung (Zustand getrennt)'));
  v.beenden();
});

test('an answer nobody waits for changes nothing but a refusal is still logged', async () => {
  const v = await verbunden();
  WS.letzter.empfangen({ typ: 'status.antwort', anfrageId: 'fremd', ok: false });
  WS.letzter.empfangen({ typ: 'status.antwort', anfrageId: 'fremd2', ok: true });
  WS.letzter.empfangen({ typ: 'status.antwort', anfrageId: 'fremd3' });
  assert.deepEqual(umg.konsole.texte('warn'), ['Dienst lehnt Status ab: '], 'only ok false is a refusal');
  assert.deepEqual(nachrichten, []);
  v.beenden();
});

test('a new order is acknowledged before it is passed on; bad frames are dropped quietly', async () => {
  const v = await verbunden();
  const ws = WS.letzter;
  for (const kaputt of ['{', 'null', '5', '"text"', '{"ohne":"typ"}', '[1]']) ws.empfangen(kaputt);
  ws.empfangen({ typ: 'bestellung' });
  ws.empfangen({ typ: 'bestellung', bestellung: { number: 1 } });
  ws.empfangen({ typ: 'bestellung.status', bestellung: 'x' });
  assert.deepEqual(nachrichten, []);
  assert.equal(ws.typen('empfangen').length, 0);

  ws.empfangen({ typ: 'bestellung', bestellung: bestellung('o9') });
  assert.deepEqual(ws.typen('empfangen'), [{ typ: 'empfangen', orderId: 'o9' }]);
  assert.equal(nachrichten.length, 1);
  assert.ok(umg.konsole.texte('info').includes('Dienst: bestellung #42 NEU'));
  ws.empfangen({ typ: 'fehler', text: 'Kaputt' });
  assert.ok(umg.konsole.texte('warn').includes('Dienst meldet Fehler: Kaputt'));
  assert.equal(nachrichten.length, 2);
  ws.empfangen({ typ: 'pong' });
  assert.equal(nachrichten.length, 2, 'pong stays inside the class');
  v.beenden();
});

test('events of a replaced socket are ignored', async () => {
  const v = await verbunden();
  const alt = WS.letzter;
  v.neuAufbauen();
  alt.empfangen({ typ: 'hinweis', text: 'alt' });
  alt.schliessen(4001);
  assert.deepEqual(nachrichten, []);
  WS.letzter.oeffnen();
  assert.equal(v.zustand, 'verbunden');
  v.beenden();
});

test('beenden ends for good: no reconnects, the late close event is ignored', async () => {
  const v = await verbunden();
  const ws = WS.letzter;
  const anfrage = v.statusAnfragen({ orderId: 'o', status: 'ERLEDIGT' });
  v.beenden();
  assert.equal(await anfrage, null);
  await mikrotasks();
  assert.equal(ws.readyState, WS.CLOSED);
  mock.timers.tick(120000);
  assert.equal(WS.alle.length, 1);
  assert.equal(zustaende.at(-1), 'getrennt');
  assert.equal(v.senden({ typ: 'heartbeat' }), false);
  assert.equal(umg.konsole.texte('warn').length, 0, 'an unsent heartbeat is not logged');
});

test('a socket error closes it and the close handler reconnects', async () => {
  const v = await verbunden();
  WS.letzter.fehler();
  await mikrotasks();
  assert.equal(v.zustand, 'getrennt');
  mock.timers.tick(1000);
  assert.equal(WS.alle.length, 2);
  v.beenden();
});

test('a new order whose record is unusable is still acknowledged by its id, then dropped with a warning', async () => {
  const v = await verbunden();
  const ws = WS.letzter;
  ws.empfangen({ typ: 'bestellung', bestellung: { id: 'o8', number: 8 } });
  assert.deepEqual(ws.typen('empfangen'), [{ typ: 'empfangen', orderId: 'o8' }]);
  assert.deepEqual(nachrichten, []);
  assert.ok(umg.konsole.texte('warn').includes('Dienst: bestellung ohne gültige Bestellung verworfen'));
  v.beenden();
});
