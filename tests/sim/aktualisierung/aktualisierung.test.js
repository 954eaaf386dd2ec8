import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import https from 'node:https';
import { readFileSync } from 'node:fs';
import { aktualisierungsServerStarten, MANIFEST_PFAD } from '../../../sim/aktualisierung/index.js';

const ARTEFAKT = Buffer.alloc(200_000, 7);
// Line 2 holds "Ed", an 8-byte key id and a 64-byte signature.
const SIGNATUR = ['untrusted comment: test', Buffer.alloc(74, 1).toString('base64'), 'trusted comment: t',
  Buffer.alloc(64, 2).toString('base64'), ''].join('\n');

let server;
let ca;

before(async () => {
  server = await aktualisierungsServerStarten({ artefakt: ARTEFAKT, signatur: SIGNATUR, version: '2.0.0' });
  ca = readFileSync(server.zertifikatPfad);
});
after(() => server.beenden());

function holen(pfad, { zeitMs = 3000 } = {}) {
  return new Promise((resolve, reject) => {
    const anfrage = https.get({ host: '127.0.0.1', port: server.port, path: pfad, ca, timeout: zeitMs }, (antwort) => {
      const teile = [];
      antwort.on('data', (t) => teile.push(t));
      antwort.on('end', () => resolve({ status: antwort.statusCode, laenge: Number(antwort.headers['content-length']),
        bytes: Buffer.concat(teile), vollstaendig: antwort.complete }));
      antwort.on('error', () => resolve({ status: antwort.statusCode, bytes: Buffer.concat(teile), vollstaendig: false }));
    });
    anfrage.on('timeout', () => anfrage.destroy(new Error('Zeitüberschreitung')));
    anfrage.on('error', reject);
  });
}

async function manifest() {
  return JSON.parse((await holen(MANIFEST_PFAD)).bytes);
}

test('a sound update: manifest over verified HTTPS, signature as Base64 of the file, the artefact whole', async () => {
  server.fehlerSetzen(null);
  const m = await manifest();
  assert.equal(m.version, '2.0.0');
  const eintrag = m.platforms['linux-x86_64'];
  assert.equal(Buffer.from(eintrag.signature, 'base64').toString(), SIGNATUR);
  const artefakt = await holen(new URL(eintrag.url).pathname);
  assert.equal(artefakt.status, 200);
  assert.deepEqual(artefakt.bytes, ARTEFAKT);
});

test('the switchable faults', async () => {
  const zeile = async () => Buffer.from(Buffer.from((await manifest()).platforms['linux-x86_64'].signature, 'base64')
    .toString().split('\n')[1], 'base64');
  server.fehlerSetzen('signatur');
  assert.notEqual((await zeile())[20], 1);
  server.fehlerSetzen('schluesselkennung');
  assert.notEqual((await zeile())[3], 1);
  server.fehlerSetzen('plattform');
  assert.equal((await manifest()).platforms['linux-x86_64'], undefined);
  server.fehlerSetzen('version', { version: '1.0.0' });
  assert.equal((await manifest()).version, '1.0.0');
  server.fehlerSetzen('nicht-gefunden');
  assert.equal((await holen('/linux-app/kellvio-2.0.0')).status, 404);
  server.fehlerSetzen('abgeschnitten');
  const halb = await holen('/linux-app/kellvio-2.0.0');
  assert.equal(halb.vollstaendig, false);
  assert.ok(halb.bytes.length < ARTEFAKT.length);
  server.fehlerSetzen('haengt');
  await assert.rejects(holen(MANIFEST_PFAD, { zeitMs: 300 }), /Zeitüberschreitung|socket hang up/);
  assert.throws(() => server.fehlerSetzen('unbekannt'));
});
