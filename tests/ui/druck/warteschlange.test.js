import { test, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import {
  alleNachdrucken, bonsEinreihen, nochFrisch, warteschlangeBeobachten, warteschlangeEintraege, warteschlangeSichern,
  warteschlangeVerwerfen, warteschlangeWiederherstellen,
} from '../../../ui/druck/warteschlange.js';
import { dokumentLesen } from '../../../sim/drucker/lesen.js';
import { bestellung } from '../bon/beispiel.js';
import { KUECHE_WIN, START, THEKE_NETZ, aufraeumen, druckUmgebung, ruhe } from '../hilfen/druck.js';

const E = { printsEnabled: true, copies: 1, paperWidth: 80, mapsQr: true, kitchenFooter: true };
const MIN = 60_000;

afterEach(aufraeumen);

function art(aufruf) {
  return aufruf.bytes[7] === 0x3d ? 'theke' : 'kueche';
}

test('with automatic printing off, accepting an order queues nothing', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ } });
  await bonsEinreihen(bestellung(), 'R', { ...E, printsEnabled: false });
  assert.equal(warteschlangeEintraege().length, 0);
  assert.equal(u.bruecke.aufrufe.length, 0);
});

test('an accepted order prints on the counter printer and, when one is set, the kitchen printer', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ } });
  await bonsEinreihen(bestellung({ id: 'a' }), 'R', E);
  assert.deepEqual(u.gedruckt.map((g) => [g.befehl, g.host, g.port, art(g)]),
    [['drucken_netz', '192.168.178.50', 9100, 'theke']]);

  u.speicher.setItem('kuechendrucker', KUECHE_WIN);
  await bonsEinreihen(bestellung({ id: 'b' }), 'R', E);
  assert.deepEqual(u.gedruckt.slice(1).map((g) => [g.befehl, g.name ?? g.host, art(g)]),
    [['drucken_netz', '192.168.178.50', 'theke'], ['drucken_windows', 'Küche TM-T20', 'kueche']]);
  assert.equal(warteschlangeEintraege().length, 0);
  assert.equal(u.speicher.getItem('druckwarteschlange'), null);
});

test('copies already printed stay counted when a later copy fails', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ } });
  u.fehlerSetzen((_aufruf, gedruckt) => (gedruckt.length === 1 ? 'Drucker: Papier ist leer.' : null));
  await bonsEinreihen(bestellung(), 'R', { ...E, copies: 3 });
  const [eintrag] = warteschlangeEintraege();
  assert.deepEqual([eintrag.kopienOffen, eintrag.versuche, eintrag.fehler], [2, 1, 'Drucker: Papier ist leer.']);
  assert.equal(eintrag.naechsterVersuch, START + 5000);

  u.fehlerSetzen(() => null);
  await u.laufen(5000);
  assert.equal(u.gedruckt.length, 3);
  assert.equal(warteschlangeEintraege().length, 0);
});

test('five failures in a row wait 5, 10, 20, 40 and 60 s, and every further one 60 s', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ }, fehler: () => 'Drucker nicht erreichbar' });
  await bonsEinreihen(bestellung(), 'R', E);
  await u.laufen(5 * MIN + 1000);
  const abstaende = u.versuche.slice(1).map((v, i) => v.zeit - u.versuche[i].zeit);
  assert.deepEqual(abstaende.slice(0, 7), [5000, 10000, 20000, 40000, 60000, 60000, 60000]);
  assert.equal(warteschlangeEintraege()[0].versuche, u.versuche.length);
});

test('queuing an order again replaces its entry in place and starts its count afresh', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ }, fehler: () => 'aus' });
  await bonsEinreihen(bestellung({ id: 'a', number: 1 }), 'R', E);
  await bonsEinreihen(bestellung({ id: 'b', number: 2 }), 'R', E);
  await u.laufen(6000);
  assert.ok(warteschlangeEintraege()[0].versuche >= 2);
  u.fehlerSetzen(() => 'immer noch aus');
  await bonsEinreihen(bestellung({ id: 'a', number: 11 }), 'R', E);
  const liste = warteschlangeEintraege();
  assert.deepEqual(liste.map((e) => [e.bestellung.id, e.bestellung.number]), [['a', 11], ['b', 2]]);
  assert.equal(liste[0].versuche, 1, 'one new failure since the replacement');
  assert.equal(liste[0].fehler, 'immer noch aus');
});

test('after a failed entry the other due entries of the target are tried about 1 s later', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ }, fehler: () => 'aus' });
  await bonsEinreihen(bestellung({ id: 'a', number: 1 }), 'R', E);
  await bonsEinreihen(bestellung({ id: 'b', number: 2 }), 'R', E);
  u.fehlerSetzen((aufruf) => (dokumentLesen(aufruf.bytes).some((t) => t.text === 'Bestellung #1') ? 'kaputt' : null));
  await u.laufen(5000);
  assert.deepEqual(u.versuche.map((v) => v.zeit - START), [0, 0, 5000], 'the failure of a ends the run');
  await u.laufen(1000);
  assert.equal(u.gedruckt.length, 1);
  assert.equal(u.gedruckt[0].zeit, START + 6000);
  assert.deepEqual(warteschlangeEintraege().map((e) => e.bestellung.id), ['a']);
});

test('a counter entry past 120 minutes is only printed on request; a kitchen entry after 30', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ, kuechendrucker: KUECHE_WIN }, fehler: () => 'aus' });
  await bonsEinreihen(bestellung(), 'R', E);
  await u.laufen(31 * MIN);
  const kueche = warteschlangeEintraege().find((e) => e.ziel === 'kueche');
  assert.equal(nochFrisch(kueche), false);
  const kuechenVersuche = u.versuche.filter((v) => v.befehl === 'drucken_windows').length;
  await u.laufen(90 * MIN);
  assert.equal(u.versuche.filter((v) => v.befehl === 'drucken_windows').length, kuechenVersuche);
  const theke = warteschlangeEintraege().find((e) => e.ziel === 'theke');
  assert.equal(nochFrisch(theke), false);
  assert.equal(nochFrisch(theke, START + 120 * MIN - 1), true);
  const anzahl = u.versuche.length;
  await u.laufen(10 * MIN);
  assert.equal(u.versuche.length, anzahl, 'no automatic retries after expiry');
  assert.equal(warteschlangeEintraege().filter((e) => !nochFrisch(e)).length, 2);

  u.fehlerSetzen(() => null);
  await alleNachdrucken();
  assert.equal(warteschlangeEintraege().length, 0);
  assert.deepEqual(u.gedruckt.map((g) => g.befehl).sort(), ['drucken_netz', 'drucken_windows']);
});

test('a second start while a target prints only runs once more afterwards and prints nothing twice', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ } });
  let freigeben;
  u.bruecke.antworte('drucken_netz', (argumente) => new Promise((fertig) => {
    freigeben = () => { u.gedruckt.push(argumente); fertig(null); };
  }));
  const erst = bonsEinreihen(bestellung({ id: 'a' }), 'R', E);
  await ruhe();
  const zweit = bonsEinreihen(bestellung({ id: 'b' }), 'R', E);
  const dritt = alleNachdrucken();
  await Promise.all([zweit, dritt]); // they only record a re-run
  assert.equal(u.bruecke.befehle('drucken_netz').length, 1);
  freigeben();
  await ruhe();
  freigeben();
  await erst;
  assert.equal(u.bruecke.befehle('drucken_netz').length, 2);
  assert.equal(warteschlangeEintraege().length, 0);
});

test('an entry queued again while it prints stays queued and prints once more', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ } });
  let freigeben;
  u.bruecke.antworte('drucken_netz', () => new Promise((fertig) => { freigeben = () => fertig(null); }));
  const lauf = bonsEinreihen(bestellung({ id: 'a', number: 1 }), 'R', E);
  await ruhe();
  bonsEinreihen(bestellung({ id: 'a', number: 2 }), 'R', { ...E, copies: 1 });
  freigeben();
  await ruhe();
  assert.deepEqual(warteschlangeEintraege().map((e) => e.bestellung.number), [2], 'the new entry is printing');
  freigeben();
  await lauf;
  assert.equal(warteschlangeEintraege().length, 0);
  const nummern = u.bruecke.befehle('drucken_netz')
    .map((a) => dokumentLesen(Buffer.from(a.argumente.daten, 'base64')).find((t) => t.text?.startsWith('Bestellung')).text);
  assert.deepEqual(nummern, ['Bestellung #1', 'Bestellung #2']);
});

test('discarding the queue removes every entry; the copy in hand finishes and no further copy prints', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ } });
  let freigeben;
  u.bruecke.antworte('drucken_netz', () => new Promise((fertig) => { freigeben = () => fertig(null); }));
  const aenderungen = [];
  warteschlangeBeobachten(() => aenderungen.push(warteschlangeEintraege().length));
  const lauf = bonsEinreihen(bestellung(), 'R', { ...E, copies: 3 });
  await ruhe();
  warteschlangeVerwerfen();
  assert.deepEqual(aenderungen, [1, 0]);
  freigeben();
  await lauf;
  assert.equal(u.bruecke.befehle('drucken_netz').length, 1);
  assert.equal(warteschlangeEintraege().length, 0);
});

test('a failed print keeps the host message; missing and unknown printers fail with their own text', async () => {
  const faelle = [
    [{ drucker: THEKE_NETZ }, ['theke'], 'Drucker: Deckel offen.'],
    [{}, ['theke'], 'Kein Drucker eingerichtet (Einstellungen → Drucker).'],
    [{}, ['kueche'], 'Kein Küchendrucker eingerichtet.'],
    [{ drucker: JSON.stringify({ address: 'tcp:drucker.local:0', name: 'x' }) }, ['theke'],
      'Unbekannte Druckerart – bitte in den Einstellungen neu wählen.'],
    [{ drucker: JSON.stringify({ address: 'usb:irgendwas', name: 'x' }) }, ['theke'],
      'Unbekannte Druckerart – bitte in den Einstellungen neu wählen.'],
    [{ drucker: 'kein json' }, ['theke'], 'Kein Drucker eingerichtet (Einstellungen → Drucker).'],
  ];
  for (const [speicher, ziele, text] of faelle) {
    druckUmgebung({ speicher, fehler: () => 'Drucker: Deckel offen.' });
    await bonsEinreihen(bestellung(), 'R', E, ziele);
    assert.equal(warteschlangeEintraege()[0].fehler, text);
  }
});

test('every change is saved in the stored form, and an empty queue removes the key', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ }, fehler: () => 'aus' });
  warteschlangeBeobachten(warteschlangeSichern);
  await bonsEinreihen(bestellung({ id: 'a' }), 'Pizzeria', { ...E, copies: 2 });
  const [{ k, ...rest }] = u.speicher.json('druckwarteschlange');
  assert.deepEqual(rest, { b: bestellung({ id: 'a' }), ziel: 'theke', kopien: 2, erstellt: START, name: 'Pizzeria', e: { ...E, copies: 2 } });
  assert.match(k, /^theke-[a-z0-9-]+$/);
  warteschlangeVerwerfen();
  assert.equal(u.speicher.getItem('druckwarteschlange'), null);

  u.speicher.voll = true;
  await bonsEinreihen(bestellung({ id: 'b' }), 'R', E);
  assert.ok(u.konsole.texte('warn').includes('Druckwarteschlange nicht gesichert'));
  assert.equal(warteschlangeEintraege().length, 1, 'printing carries on from memory');
});

// A restart while a job was at the spooler must find that job again, not print a second ticket:
// every copy goes out under the entry's saved name, which the restored entry keeps.
test('a restored entry keeps the name its jobs carry at the spooler', async () => {
  const liste = [gespeichert({ ziel: 'kueche', k: 'kueche-abc-1' }), gespeichert({ b: bestellung({ id: 'm' }), ziel: 'kueche', k: 'a b' })];
  const u = druckUmgebung({ speicher: { kuechendrucker: KUECHE_WIN, druckwarteschlange: JSON.stringify(liste) } });
  warteschlangeWiederherstellen();
  for (let i = 0; i < 50 && u.gedruckt.length < 2; i += 1) await ruhe();
  const namen = u.gedruckt.map((g) => g.kennung);
  assert.equal(namen[0], 'kueche-abc-1/1');
  assert.match(namen[1], /^kueche-[a-z0-9]+-[a-z0-9]+\/1$/, 'a broken saved name is replaced');

  const v = druckUmgebung({ speicher: { drucker: JSON.stringify({ address: 'win:Theke', name: 'Theke' }) } });
  await bonsEinreihen(bestellung({ id: 'n' }), 'R', { ...E, copies: 2 });
  const kopien = v.gedruckt.map((g) => g.kennung);
  assert.equal(kopien.length, 2);
  assert.deepEqual(kopien.map((k) => k.slice(-2)), ['/2', '/1'], 'each copy has a name of its own');
});

test('a failing listener does not stop the queue', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ } });
  warteschlangeBeobachten(() => { throw new Error('Zeichnen kaputt'); });
  await bonsEinreihen(bestellung({ id: 'a' }), 'R', E);
  await bonsEinreihen(bestellung({ id: 'b' }), 'R', E);
  assert.equal(u.gedruckt.length, 2);
  assert.ok(u.konsole.texte('error').length >= 1);
});

test('a later change of the order does not reach its queued entry', async () => {
  druckUmgebung({ speicher: { drucker: THEKE_NETZ }, fehler: () => 'aus' });
  const b = bestellung();
  await bonsEinreihen(b, 'R', E);
  b.items[0].name = 'geändert';
  assert.equal(warteschlangeEintraege()[0].bestellung.items[0].name, 'Pizza Margherita');
});

function gespeichert(teile) {
  return { b: bestellung({ id: 'k' }), ziel: 'theke', kopien: 1, erstellt: START - 10 * MIN, name: 'R', e: E, ...teile };
}

test('a saved kitchen ticket from 100 minutes before a restart is restored and printed at once', async () => {
  const liste = [gespeichert({ ziel: 'kueche', erstellt: START - 100 * MIN, e: { ...E, printsEnabled: false } })];
  const u = druckUmgebung({ speicher: { kuechendrucker: KUECHE_WIN, druckwarteschlange: JSON.stringify(liste) } });
  warteschlangeWiederherstellen();
  await ruhe();
  assert.deepEqual(u.gedruckt.map((g) => g.befehl), ['drucken_windows']);
});

test('restoring skips old and broken entries, keeps every valid one with a fresh window', async () => {
  const liste = [
    gespeichert({ b: bestellung({ id: 'alt' }), erstellt: START - 121 * MIN }),
    gespeichert({ b: bestellung({ id: 'gut1' }), kopien: 2, name: 'Pizzeria' }),
    null, 42, 'text', [],
    gespeichert({ b: null }),
    gespeichert({ b: { number: 5 } }),
    gespeichert({ b: bestellung({ id: '' }) }),
    gespeichert({ b: bestellung({ id: 'k0' }), kopien: 0 }),
    gespeichert({ b: bestellung({ id: 'kx' }), kopien: 'zwei' }),
    gespeichert({ b: bestellung({ id: 'z' }), ziel: 'bar' }),
    gespeichert({ b: bestellung({ id: 'e' }), erstellt: 'gestern' }),
    gespeichert({ b: bestellung({ id: 'gut2' }), ziel: 'kueche', e: 'kaputt', name: 7 }),
  ];
  druckUmgebung({ speicher: { druckwarteschlange: JSON.stringify(liste) }, fehler: () => 'aus' });
  mock.timers.tick(1); // restore time differs from every saved time
  warteschlangeWiederherstellen();
  await ruhe();
  const eintraege = warteschlangeEintraege();
  assert.deepEqual(eintraege.map((e) => [e.bestellung.id, e.ziel, e.kopienOffen, e.erstellt]),
    [['gut1', 'theke', 2, START + 1], ['gut2', 'kueche', 1, START + 1]]);
  assert.equal(eintraege[0].restaurantName, 'Pizzeria');
  assert.equal(eintraege[1].restaurantName, '');
  assert.equal(eintraege[0].einstellungen.printsEnabled, true);
});

test('a saved queue that is not a JSON list restores nothing', async () => {
  for (const text of ['{kaputt', '{"b":1}', '""', 'null']) {
    druckUmgebung({ speicher: { druckwarteschlange: text } });
    warteschlangeWiederherstellen();
    await ruhe();
    assert.equal(warteschlangeEintraege().length, 0, text);
  }
});

/** Holds the print calls of `drucken_netz` until the test lets each one go; `los()` frees the oldest. */
function angehalteneDrucke(u) {
  const wartend = [];
  u.bruecke.antworte('drucken_netz', (argumente) => new Promise((fertig) => {
    wartend.push(() => {
      u.gedruckt.push({ ...argumente, bytes: Buffer.from(argumente.daten, 'base64') });
      fertig(null);
    });
  }));
  return {
    get anzahl() {
      return wartend.length;
    },
    async los() {
      wartend.shift()();
      await ruhe();
    },
  };
}

test('printing again while copy 1 of 3 is in flight prints the other two, then the new receipt', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ } });
  const drucke = angehalteneDrucke(u);
  const b = bestellung({ id: 'mehrfach' });
  const erster = bonsEinreihen(b, 'R', { ...E, copies: 3 });
  await ruhe();
  const nachdruck = bonsEinreihen(b, 'R', { ...E, copies: 1 }, ['theke']);
  while (drucke.anzahl > 0) await drucke.los();
  await Promise.all([erster, nachdruck]);
  assert.equal(u.gedruckt.length, 4, 'three copies and the reprint');
  assert.equal(warteschlangeEintraege().length, 0);
});

test('the saved queue counts down after every copy, so a restart repeats at most the copy in flight', async () => {
  const u = druckUmgebung({ speicher: { drucker: THEKE_NETZ } });
  warteschlangeBeobachten(warteschlangeSichern);
  const drucke = angehalteneDrucke(u);
  const lauf = bonsEinreihen(bestellung({ id: 'kopien' }), 'R', { ...E, copies: 3 });
  await ruhe();
  const gespeichert = () => JSON.parse(u.speicher.getItem('druckwarteschlange'))[0].kopien;
  assert.equal(gespeichert(), 3);
  await drucke.los();
  assert.equal(gespeichert(), 2, 'copy 1 is on paper');
  await drucke.los();
  assert.equal(gespeichert(), 1);
  await drucke.los();
  await lauf;
  assert.equal(u.speicher.getItem('druckwarteschlange'), null);
  assert.equal(u.gedruckt.length, 3);
});
