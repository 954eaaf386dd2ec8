// sim/kasse answers the way the tests and the demo rely on, for every switchable behaviour.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { kassenSimulatorStarten } from '../../../sim/kasse/index.js';

/** One request on a fresh connection; `abgebrochen` when the connection ended mid-answer. */
function anfrage(kasse, methode, pfad, { schluessel, inhalt, zeitMs = 2000 } = {}) {
  return new Promise((fertig) => {
    const kopf = schluessel ? { authorization: `Bearer ${schluessel}` } : {};
    const req = http.request({ host: kasse.host, port: kasse.port, method: methode, path: pfad, headers: kopf, agent: false }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (t) => (text += t));
      res.on('error', () => {});
      res.on('close', () => fertig(res.complete ? { status: res.statusCode, text } : { status: res.statusCode, text, abgebrochen: true }));
    });
    req.setTimeout(zeitMs, () => {
      req.destroy();
      fertig({ zeitUm: true });
    });
    req.on('error', () => fertig({ fehler: true }));
    req.end(inhalt);
  });
}

test('pairing, bookings and info in every behaviour', async (t) => {
  const kasse = await kassenSimulatorStarten({ code: '123456', langsamMs: 50 });
  t.after(() => kasse.close());
  const koppeln = (code) => anfrage(kasse, 'POST', '/tresilo/v1/koppeln', { inhalt: JSON.stringify({ code, geraet: 'PC' }) });

  assert.deepEqual(await koppeln('999999'), { status: 403, text: '{"fehler":"Der Code stimmt nicht. Bitte den Code von der Kasse eingeben."}' });
  const { schluessel } = JSON.parse((await koppeln('123456')).text);
  assert.match(schluessel, /^[0-9a-f]{48}$/);
  kasse.setze({ koppeln: 'ohne-fehler' });
  assert.deepEqual(await koppeln('1'), { status: 403, text: 'Forbidden' });
  kasse.setze({ koppeln: 'ohne-schluessel' });
  assert.deepEqual(await koppeln('123456'), { status: 200, text: '{"ok":true}' });

  let n = 0;
  const buchen = (optionen = {}) => {
    n += 1;
    return anfrage(kasse, 'POST', '/tresilo/v1/bestellungen', { schluessel, inhalt: JSON.stringify({ id: `b${n}`, nummer: n }), ...optionen });
  };
  for (const [verhalten, erwartet] of [
    ['gebucht', { status: 200, text: '{"ergebnis":"gebucht","bonNr":4711}' }],
    ['wartet', { status: 200, text: '{"ergebnis":"wartet","hinweis":"an Kasse 2 kassieren"}' }],
    ['wartet-ohne-hinweis', { status: 200, text: '{"ergebnis":"wartet"}' }],
    ['unbekannt', { status: 401, text: '{"fehler":"Tresilo kennt diesen PC nicht. Bitte neu koppeln."}' }],
    ['fehler', { status: 500, text: '{"fehler":"Die TSE antwortet nicht."}' }],
    ['fehler-ohne-json', { status: 500, text: 'Internal Server Error' }],
    ['langsam', { status: 200, text: '{"ergebnis":"gebucht","bonNr":4712}' }],
    ['abbruch', { status: 200, text: '{"ergebnis":"gebu', abgebrochen: true }],
  ]) {
    kasse.setze({ buchung: verhalten });
    assert.deepEqual(await buchen(), erwartet, verhalten);
  }
  kasse.setze({ buchung: 'schweigen' });
  assert.deepEqual(await buchen({ zeitMs: 300 }), { zeitUm: true });
  kasse.setze({ buchung: 'gebucht' });
  assert.equal((await buchen({ schluessel: 'fremd' })).status, 401, 'an unknown key is refused');
  assert.equal(kasse.gebucht('b1'), 1);
  assert.equal(kasse.gebucht('b4'), 0);
  assert.equal(kasse.buchungen.length, n);

  const info = (s) => anfrage(kasse, 'GET', '/tresilo/v1/info', { schluessel: s });
  assert.equal((await info(schluessel)).text, '{"gekoppelt":true,"version":"3.2.1"}');
  assert.equal((await info('fremd')).text, '{"gekoppelt":false,"version":"3.2.1"}');
  kasse.setze({ info: 'ohne-version' });
  assert.equal((await info(schluessel)).text, '{"gekoppelt":true}');
  kasse.setze({ info: 'unbekannt' });
  assert.equal((await info(schluessel)).text, '{"gekoppelt":false,"version":"3.2.1"}');
  assert.throws(() => kasse.setze({ buchung: 'gibtsnicht' }), /Unbekanntes Verhalten/);
});

test('switched off the register refuses connections, and comes back on the same port', async (t) => {
  const kasse = await kassenSimulatorStarten();
  t.after(() => kasse.close());
  const port = kasse.port;
  await kasse.ausschalten();
  const fehler = await new Promise((fertig) => http.get({ host: kasse.host, port, path: '/tresilo/v1/info', agent: false }).on('error', fertig));
  assert.equal(fehler.code, 'ECONNREFUSED');
  await kasse.einschalten();
  assert.equal(kasse.port, port);
  assert.equal((await anfrage(kasse, 'GET', '/tresilo/v1/info')).status, 200);
});
