import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { druckSenden, druckdatenAnpassen, fahrerAbrechnungDrucken, testdruckDrucken } from '../../../ui/druck/senden.js';
import { bonErstellen } from '../../../ui/bon/thekenbon.js';
import { testdruckErstellen } from '../../../ui/bon/testdruck.js';
import { dokumentLesen } from '../../../sim/drucker/lesen.js';
import { bestellung } from '../bon/beispiel.js';
import { KUECHE_WIN, THEKE_NETZ, aufraeumen, druckUmgebung } from '../hilfen/druck.js';

afterEach(aufraeumen);

const KASSENLADE = [0x1b, 0x70, 0x00, 0x19, 0xfa];
const SCHNITT = [0x1d, 0x56, 0x00];

function mitOptionen(optionen) {
  druckUmgebung({ speicher: optionen === undefined ? {} : { druckoptionen: JSON.stringify(optionen) } });
}

test('the patch sets the code page number, whole and clamped to a byte; an unreadable one is the default', () => {
  const faelle = [[undefined, 19], [{ codepage: 2.9 }, 2], [{ codepage: -5 }, 0], [{ codepage: 300 }, 255],
    [{ codepage: '16' }, 16], [{ codepage: 'abc' }, 19], [{ codepage: null }, 19], [{}, 19]];
  for (const [optionen, nummer] of faelle) {
    mitOptionen(optionen);
    const aus = druckdatenAnpassen(testdruckErstellen('R', 80));
    assert.deepEqual(Array.from(aus.slice(0, 7)), [0x1b, 0x40, 0x1c, 0x2e, 0x1b, 0x74, nummer], JSON.stringify(optionen));
  }
});

test('a counter receipt gets the drawer pulse right before its cut, and only when the option is on', () => {
  mitOptionen({ kassenlade: true });
  const bon = bonErstellen(bestellung(), 'R', { paperWidth: 80 });
  const aus = Array.from(druckdatenAnpassen(bon));
  assert.deepEqual(aus.slice(0, 9), [0x1b, 0x40, 0x1c, 0x2e, 0x1b, 0x74, 0x13, 0x3d, 0x3d]);
  assert.deepEqual(aus.slice(-12), [0x0a, 0x0a, 0x0a, 0x0a, ...KASSENLADE, ...SCHNITT]);
  assert.equal(aus.length, bon.length + 2 + 5);

  const test = Array.from(druckdatenAnpassen(testdruckErstellen('R', 80)));
  assert.deepEqual(test.slice(-7), [0x0a, 0x0a, 0x0a, 0x0a, ...SCHNITT], 'a test print carries no pulse');

  const ohneSchnitt = Array.from(druckdatenAnpassen(Uint8Array.of(0x1b, 0x40, 0x1b, 0x74, 0x13, 0x3d, 0x41, 0x0a)));
  assert.deepEqual(ohneSchnitt, [0x1b, 0x40, 0x1c, 0x2e, 0x1b, 0x74, 0x13, 0x3d, 0x41, 0x0a, ...KASSENLADE]);

  mitOptionen({ kassenlade: false });
  assert.deepEqual(Array.from(druckdatenAnpassen(bon)).slice(-7), [0x0a, 0x0a, 0x0a, 0x0a, ...SCHNITT]);
});

test('a document that is not ours goes out unchanged', () => {
  mitOptionen({ kassenlade: true, codepage: 2 });
  for (const bytes of [Uint8Array.of(0x1b, 0x40, 0x41, 0x0a), Uint8Array.of(), Uint8Array.of(0x1b, 0x40, 0x1b, 0x74)]) {
    assert.deepEqual(Array.from(druckdatenAnpassen(bytes)), Array.from(bytes));
  }
});

test('druckSenden patches and sends Base64 to the printer of the target', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ, kuechendrucker: KUECHE_WIN, druckoptionen: '{"codepage":16}' } });
  const bon = bonErstellen(bestellung(), 'R', { paperWidth: 80 });
  await druckSenden(bon);
  await druckSenden(testdruckErstellen('R', 80, true), 'kueche');
  const [netz, win] = u.bruecke.aufrufe;
  assert.deepEqual(Object.keys(netz.argumente).sort(), ['daten', 'host', 'port']);
  assert.deepEqual([netz.befehl, netz.argumente.host, netz.argumente.port], ['drucken_netz', '192.168.178.50', 9100]);
  assert.match(netz.argumente.daten, /^[A-Za-z0-9+/]+={0,2}$/);
  assert.deepEqual(Array.from(Buffer.from(netz.argumente.daten, 'base64')), Array.from(druckdatenAnpassen(bon)));
  assert.deepEqual(Object.keys(win.argumente).sort(), ['daten', 'kennung', 'name']);
  assert.equal(win.argumente.kennung, null, 'a direct print has no queue entry to name it');
  assert.deepEqual([win.befehl, win.argumente.name], ['drucken_windows', 'Küche TM-T20']);
  assert.equal(Buffer.from(win.argumente.daten, 'base64')[6], 16);
});

test('direct prints go out once and hand the failure to their caller', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ, kuechendrucker: KUECHE_WIN } });
  await fahrerAbrechnungDrucken('Pizzeria', '2025-03-05', [], 58);
  await testdruckDrucken('Pizzeria', 80, 'kueche');
  assert.deepEqual(u.gedruckt.map((g) => g.befehl), ['drucken_netz', 'drucken_windows']);
  const texte = u.gedruckt.map((g) => dokumentLesen(g.bytes).filter((t) => t.art === 'zeile').map((t) => t.text));
  assert.equal(texte[0][1], 'FAHRER-');
  assert.equal(texte[1][1], 'Küchendrucker');

  u.fehlerSetzen(() => 'Drucker: Deckel offen.');
  await assert.rejects(fahrerAbrechnungDrucken('Pizzeria', '2025-03-05', [], 80), { message: 'Drucker: Deckel offen.' });
  await assert.rejects(testdruckDrucken('P', 80), { message: 'Drucker: Deckel offen.' });
  assert.equal(u.versuche.length, 4, 'nothing is retried');
  druckUmgebung({});
  await assert.rejects(testdruckDrucken('P', 80, 'kueche'), { message: 'Kein Küchendrucker eingerichtet.' });
});
