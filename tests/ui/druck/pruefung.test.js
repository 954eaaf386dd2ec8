import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { druckerPruefen } from '../../../ui/druck/pruefung.js';
import { hakenSetzen } from '../../../ui/station/haken.js';
import { bonsEinreihen, warteschlangeEintraege } from '../../../ui/druck/warteschlange.js';
import { stationsZustand } from '../../../ui/station/zustand.js';
import { fehlschlag } from '../hilfen/host.js';
import { bestellung } from '../bon/beispiel.js';
import { THEKE_NETZ, aufraeumen, druckUmgebung, ruhe } from '../hilfen/druck.js';

afterEach(() => {
  hakenSetzen({ druckerWarnungZuruecksetzen: null });
  aufraeumen();
});

const drucker = (address) => JSON.stringify({ address, name: 'x' });

test('the check asks the host the way the address says', async () => {
  const faelle = [
    [drucker('tcp:192.168.178.50:9100'), [['drucker_pruefen_netz', { host: '192.168.178.50', port: 9100 }]]],
    [drucker('win:EPSON TM-T20'), [['drucker_pruefen_windows', { name: 'EPSON TM-T20' }]]],
    [drucker('win:'), []],
    [drucker('tcp:drucker_1:9100'), []],
    [undefined, []],
  ];
  for (const [gespeichert, aufrufe] of faelle) {
    const u = druckUmgebung({ speicher: gespeichert ? { drucker: gespeichert } : {} });
    stationsZustand.druckerProblem = 'alt';
    await druckerPruefen();
    assert.deepEqual(u.bruecke.aufrufe.map((a) => [a.befehl, a.argumente]), aufrufe, gespeichert);
    assert.equal(stationsZustand.druckerProblem, null);
  }
});

test('with automatic printing off the check makes no host call and clears the problem', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ } });
  stationsZustand.drucker.printsEnabled = false;
  stationsZustand.druckerProblem = 'Drucker: Papier ist leer.';
  await druckerPruefen();
  assert.equal(u.bruecke.aufrufe.length, 0);
  assert.equal(stationsZustand.druckerProblem, null);
});

test('a new problem is kept and re-arms the warning once; a lasting one does not', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ } });
  let neu = 0;
  hakenSetzen({ druckerWarnungZuruecksetzen: () => { neu += 1; } });
  u.bruecke.antworte('drucker_pruefen_netz', fehlschlag('Drucker: Deckel offen.'));
  await druckerPruefen();
  assert.equal(stationsZustand.druckerProblem, 'Drucker: Deckel offen.');
  u.bruecke.antworte('drucker_pruefen_netz', fehlschlag('Drucker: Papier ist leer.'));
  await druckerPruefen();
  assert.equal(stationsZustand.druckerProblem, 'Drucker: Papier ist leer.');
  assert.equal(neu, 1);
});

test('a printer that comes back gets every waiting entry at once, expired ones included', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ }, fehler: () => 'aus' });
  await bonsEinreihen(bestellung({ id: 'alt' }), 'R', { printsEnabled: true, copies: 1 });
  await u.laufen(121 * 60_000);
  await bonsEinreihen(bestellung({ id: 'neu' }), 'R', { printsEnabled: true, copies: 1 });
  u.bruecke.antworte('drucker_pruefen_netz', fehlschlag('Drucker: Papier ist leer.'));
  await druckerPruefen();
  u.bruecke.antworte('drucker_pruefen_netz', null);
  u.fehlerSetzen(() => null);
  await druckerPruefen();
  await ruhe();
  assert.equal(stationsZustand.druckerProblem, null);
  assert.equal(warteschlangeEintraege().length, 0);
  assert.equal(u.gedruckt.length, 2);
  assert.ok(u.gedruckt.every((g) => g.zeit === u.gedruckt[0].zeit), 'no waiting for retry timers');
});

test('a ready printer without a previous problem starts no reprint', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ }, fehler: () => 'aus' });
  await bonsEinreihen(bestellung(), 'R', { printsEnabled: true, copies: 1 });
  await druckerPruefen();
  await ruhe();
  assert.equal(u.versuche.length, 1);
});
