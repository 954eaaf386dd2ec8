import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { testUmgebung } from '../hilfen/umgebung.js';
import { FalscheBruecke, fehlschlag } from '../hilfen/host.js';
import { FalscherWebSocket as WS } from '../hilfen/websocket.js';
import { kopplungLaden, kopplungSpeichern } from '../../../ui/station/kopplungsspeicher.js';
import { geraetKoppeln, kopplungsAdresse } from '../../../ui/station/kopplungsanfrage.js';
import { meldungZeigen, stationsZustand as z, zustandZuruecksetzen } from '../../../ui/station/zustand.js';
import { hakenZuruecksetzen } from '../../../ui/station/haken.js';
import { verbindungBeenden } from '../../../ui/station/dienstzugang.js';

afterEach(() => {
  verbindungBeenden();
  mock.timers.reset();
});

function umgebungMit(antwort, optionen = {}) {
  const anfragen = [];
  const umg = testUmgebung({
    bruecke: optionen.bruecke,
    fetch: async (url, init) => {
      anfragen.push({ url, init, body: JSON.parse(init.body) });
      if (antwort instanceof Error) throw antwort;
      return { status: antwort.status, text: async () => antwort.text };
    },
  });
  zustandZuruecksetzen();
  hakenZuruecksetzen();
  return { umg, anfragen };
}

const OK = { status: 201, text: JSON.stringify({ geraeteschluessel: 'gk-1', restaurant: { name: 'Pizzeria' }, geraet: { name: 'Kasse 1' } }) };

beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 1_700_000_000_000 }));

test('the pairing address turns ws into http, drops one trailing slash and adds /koppeln', () => {
  const faelle = [
    ['ws://192.168.0.10:8080/', 'http://192.168.0.10:8080/koppeln'],
    ['wss://dienst.example/api', 'https://dienst.example/api/koppeln'],
    ['wss://dienst.example//', 'https://dienst.example//koppeln'],
  ];
  for (const [ein, aus] of faelle) assert.equal(kopplungsAdresse(ein), aus);
});

test('a successful pairing stores the key apart, clears the message and connects', async () => {
  const { umg, anfragen } = umgebungMit(OK, { bruecke: new FalscheBruecke() });
  z.appVersion = '1.4.0';
  meldungZeigen('Dieser PC wurde im Dashboard entfernt. Bitte neu verbinden.');
  await geraetKoppeln('123456', 'PC Kasse', 'ws://192.168.0.10:8080/');
  assert.equal(anfragen[0].url, 'http://192.168.0.10:8080/koppeln');
  assert.equal(anfragen[0].init.method, 'POST');
  assert.deepEqual(anfragen[0].init.headers, { 'content-type': 'application/json' });
  assert.deepEqual(anfragen[0].body, { code: '123456', name: 'PC Kasse', appVersion: 'win-1.4.0' });
  assert.deepEqual(z.kopplung, { apiUrl: 'ws://192.168.0.10:8080/', geraeteschluessel: 'gk-1', restaurantName: 'Pizzeria', geraetName: 'Kasse 1' });
  assert.deepEqual(umg.speicher.json('kopplung'), { apiUrl: 'ws://192.168.0.10:8080/', restaurantName: 'Pizzeria', geraetName: 'Kasse 1' });
  assert.equal(umg.bruecke.geheimnisse.get('geraeteschluessel'), 'gk-1');
  assert.equal([...umg.speicher.daten.keys()].some((k) => k.startsWith('geheim:')), false, 'inside the host no "geheim:" key');
  assert.equal(z.meldung, null);
  assert.equal(WS.letzter.url, 'ws://192.168.0.10:8080/geraet?key=gk-1');
  assert.equal(z.verbindungszustand, 'verbinde');
});

test('pairing failures give the texts staff see', async () => {
  const faelle = [
    [new TypeError('Failed to fetch'), 'Server nicht erreichbar – Internetverbindung prüfen.'],
    [{ status: 400, text: '{"fehler":"Code abgelaufen"}' }, 'Code abgelaufen'],
    [{ status: 500, text: '<html>Fehler</html>' }, 'Verbinden fehlgeschlagen.'],
    [{ status: 404, text: '{"fehler":""}' }, 'Verbinden fehlgeschlagen.'],
    [{ status: 403, text: '' }, 'Verbinden fehlgeschlagen.'],
    [{ status: 200, text: '{"restaurant":{"name":"R"}}' }, 'Der Server hat keinen Geräteschlüssel geschickt.'],
    [{ status: 200, text: 'kein json' }, 'Der Server hat keinen Geräteschlüssel geschickt.'],
  ];
  for (const [antwort, text] of faelle) {
    const { umg } = umgebungMit(antwort);
    await assert.rejects(geraetKoppeln('123456', 'PC Kasse', 'ws://127.0.0.1:9/'), { message: text });
    assert.equal(z.kopplung, null);
    assert.equal(umg.speicher.getItem('kopplung'), null);
    assert.equal(WS.alle.length, 0);
  }
});

test('a secret store that refuses the key leaves the station unpaired with the host text', async () => {
  const bruecke = new FalscheBruecke({ geheimnis_schreiben: fehlschlag('Schlüsselbund ist gesperrt') });
  const { umg } = umgebungMit(OK, { bruecke });
  await assert.rejects(geraetKoppeln('123456', 'PC', 'ws://127.0.0.1:9'), { message: 'Schlüsselbund ist gesperrt' });
  assert.equal(z.kopplung, null);
  assert.equal(umg.speicher.getItem('kopplung'), null);
  assert.equal(WS.alle.length, 0);
});

test('browser-only mode keeps the key under "geheim:geraeteschluessel" and never logs it', async () => {
  const { umg } = umgebungMit(OK, { bruecke: null });
  await geraetKoppeln('123456', 'PC', 'ws://127.0.0.1:9');
  assert.equal(umg.speicher.getItem('geheim:geraeteschluessel'), 'gk-1');
  const protokoll = JSON.stringify(umg.konsole.zeilen);
  assert.ok(protokoll.includes('[Browser] geheimnis_schreiben'));
  assert.ok(!protokoll.includes('gk-1'), 'the key does not reach the console');
  assert.deepEqual(await kopplungLaden(), z.kopplung);
  await kopplungSpeichern(null);
  assert.equal(umg.speicher.getItem('geheim:geraeteschluessel'), null);
});


test('a pairing request that is never answered gives up after 25 s with the network text', async () => {
  let abgebrochen = false;
  testUmgebung({
    bruecke: new FalscheBruecke(),
    fetch: (_url, init) => {
      init.signal?.addEventListener('abort', () => { abgebrochen = true; });
      return new Promise(() => {});
    },
  });
  zustandZuruecksetzen();
  let ergebnis = null;
  geraetKoppeln('123456', 'PC', 'ws://127.0.0.1:9').catch((f) => { ergebnis = f.message; });
  mock.timers.tick(24_999);
  await new Promise((r) => setImmediate(r));
  assert.equal(ergebnis, null);
  mock.timers.tick(1);
  await new Promise((r) => setImmediate(r));
  assert.equal(ergebnis, 'Server nicht erreichbar – Internetverbindung prüfen.');
  assert.equal(abgebrochen, true, 'the request itself is cancelled');
  assert.equal(z.kopplung, null);
});
