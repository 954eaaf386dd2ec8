import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { testUmgebung, mikrotasks, naechsteAufgabe } from '../hilfen/umgebung.js';
import { FalscheBruecke } from '../hilfen/host.js';
import { FalscherWebSocket as WS } from '../hilfen/websocket.js';
import { dienstSenden, verbindungAufbauen, verbindungBeenden } from '../../../ui/station/dienstzugang.js';
import { nachrichtVerarbeiten } from '../../../ui/station/nachrichten.js';
import { stationsZustand as z, zustandZuruecksetzen } from '../../../ui/station/zustand.js';
import { hakenSetzen, hakenZuruecksetzen } from '../../../ui/station/haken.js';

let umg;
let aufrufe;

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 1_700_000_000_000 });
  umg = testUmgebung({ bruecke: new FalscheBruecke() });
  zustandZuruecksetzen();
  hakenZuruecksetzen();
  aufrufe = [];
  const merken = (name) => (...a) => {
    aufrufe.push([name, ...a]);
  };
  hakenSetzen({
    kassenEinreihen: (b) => aufrufe.push(['kassenEinreihen', b.id]),
    fahrerAufBonSetzen: merken('fahrerAufBonSetzen'),
    erinnerungPruefen: merken('erinnerungPruefen'),
    alarmAbgleichen: merken('alarmAbgleichen'),
    erinnerungBeenden: merken('erinnerungBeenden'),
  });
  hakenSetzen({ ansichtZeichnen: () => aufrufe.push(['neuZeichnen']) });
});
afterEach(() => {
  verbindungBeenden();
  mock.timers.reset();
});

const KOPPLUNG = { apiUrl: 'ws://127.0.0.1:1', geraeteschluessel: 'k1', restaurantName: 'Pizzeria', geraetName: 'Kasse' };

function b(id, status = 'NEU', mehr = {}) {
  return { id, number: id, status, type: 'ABHOLUNG', createdAt: `2025-01-05T10:00:0${id.length}Z`, items: [], ...mehr };
}

function hallo(bestellungen, mehr = {}) {
  return {
    typ: 'hallo',
    drucker: { printsEnabled: false, copies: 2, paperWidth: 58, kitchenFooter: true, mapsQr: false },
    bestellungen,
    restaurant: { name: 'Pizzeria' },
    geraet: { name: 'Kasse' },
    ...mehr,
  };
}

test('the greeting replaces settings and orders and ends with reminder, alarm and render', async () => {
  z.drucker.printerAddress = 'win:Lokal';
  z.pause = true;
  await nachrichtVerarbeiten(hallo([b('a'), b('b', 'ANGENOMMEN'), b('a', 'ERLEDIGT')], { logoUrl: 'https://x/logo.png' }));
  await naechsteAufgabe();
  assert.equal(z.drucker.printerAddress, null, 'the whole print settings object is replaced');
  assert.equal(z.drucker.copies, 2);
  assert.deepEqual(z.fahrer, { modus: 'AUS', aufBon: false, liste: [] });
  assert.equal(z.pause, null);
  assert.equal(z.logoUrl, 'https://x/logo.png');
  assert.deepEqual([...z.bestellungen.keys()], ['a', 'b']);
  assert.equal(z.bestellungen.get('a').status, 'ERLEDIGT', 'the later of two equal ids wins');
  assert.deepEqual(aufrufe, [
    ['fahrerAufBonSetzen', false],
    ['kassenEinreihen', 'a'], ['kassenEinreihen', 'b'], ['kassenEinreihen', 'a'],
    ['erinnerungPruefen'], ['alarmAbgleichen'], ['neuZeichnen'],
  ]);
  assert.equal(z.meldung, null, 'the first greeting shows no "nachgeladen"');
});

test('a greeting after a reconnect reports orders it brought for 10 s', async () => {
  z.bestellungen.set('a', b('a'));
  await nachrichtVerarbeiten(hallo([b('a'), b('bb'), b('ccc')]));
  assert.equal(z.meldung, '2 Bestellung(en) nach der Unterbrechung nachgeladen.');
  mock.timers.tick(9999);
  assert.notEqual(z.meldung, null);
  mock.timers.tick(1);
  assert.equal(z.meldung, null);
});

test('the greeting drops a selection whose order is gone and lets the reminders look again', async () => {
  z.bestellungen.set('a', b('a', 'ANGENOMMEN'));
  z.gewaehlt = 'weg';
  await nachrichtVerarbeiten(hallo([b('a', 'UNTERWEGS')]));
  assert.equal(z.gewaehlt, null);
  assert.ok(aufrufe.some(([n]) => n === 'erinnerungPruefen'));
  assert.ok(!aufrufe.some(([n]) => n === 'erinnerungBeenden'), 'the reminder is not marked done');
});

test('a greeting with a broken order list keeps the held orders', async () => {
  z.bestellungen.set('a', b('a'));
  await nachrichtVerarbeiten({ typ: 'hallo', drucker: {}, bestellungen: 'kaputt' });
  assert.deepEqual([...z.bestellungen.keys()], ['a']);
  await nachrichtVerarbeiten(hallo([b('a'), null, { id: 'ohne status' }, b('bb')]));
  assert.deepEqual([...z.bestellungen.keys()], ['a', 'bb']);
});

test('changed names in the greeting are taken into the pairing and stored with the key', async () => {
  z.kopplung = { ...KOPPLUNG };
  await nachrichtVerarbeiten(hallo([], { restaurant: { name: 'Pizzeria Neu' } }));
  assert.equal(z.kopplung.restaurantName, 'Pizzeria Neu');
  assert.equal(z.kopplung.geraetName, 'Kasse');
  assert.deepEqual(umg.speicher.json('kopplung'), { apiUrl: KOPPLUNG.apiUrl, restaurantName: 'Pizzeria Neu', geraetName: 'Kasse' });
  assert.equal(umg.bruecke.geheimnisse.get('geraeteschluessel'), 'k1');
  const schreibvorgaenge = umg.bruecke.befehle('geheimnis_schreiben').length;
  await nachrichtVerarbeiten(hallo([], { restaurant: { name: 'Pizzeria Neu' } }));
  assert.equal(umg.bruecke.befehle('geheimnis_schreiben').length, schreibvorgaenge, 'unchanged names store nothing');
});

test('a new order is stored unless it has moved on, and takes the pop-up and selection', async () => {
  z.bestellungen.set('a', b('a', 'ANGENOMMEN'));
  z.popupVerborgen = 'x';
  await nachrichtVerarbeiten({ typ: 'bestellung', bestellung: b('a', 'ZAHLUNG_OFFEN') });
  assert.equal(z.bestellungen.get('a').status, 'ANGENOMMEN', 'an order that moved on is not set back');
  await nachrichtVerarbeiten({ typ: 'bestellung', bestellung: b('bb', 'ZAHLUNG_OFFEN') });
  assert.equal(z.bestellungen.get('bb').status, 'ZAHLUNG_OFFEN');
  assert.equal(z.gewaehlt, null);
  await nachrichtVerarbeiten({ typ: 'bestellung', bestellung: b('ccc') });
  assert.deepEqual([z.popupVerborgen, z.gewaehlt], [null, 'ccc']);
  z.ansicht = 'einstellungen';
  await nachrichtVerarbeiten({ typ: 'bestellung', bestellung: b('dddd') });
  assert.equal(z.gewaehlt, 'ccc', 'the settings screen keeps its selection');
  assert.ok(!aufrufe.some(([n, id]) => n === 'kassenEinreihen' && id !== undefined), 'new orders are not offered to the register');
});

test('a status update always replaces, goes to the register and ends its reminder as done', async () => {
  z.bestellungen.set('a', b('a', 'ANGENOMMEN', { note: 'alt' }));
  z.erinnerung = 'a';
  await nachrichtVerarbeiten({ typ: 'bestellung.status', bestellung: b('a', 'ANGENOMMEN') });
  assert.equal(z.bestellungen.get('a').note, undefined);
  assert.ok(!aufrufe.some(([n]) => n === 'erinnerungBeenden'));
  await nachrichtVerarbeiten({ typ: 'bestellung.status', bestellung: b('a', 'ERLEDIGT') });
  assert.ok(aufrufe.some(([n, art]) => n === 'erinnerungBeenden' && art === 'erledigt'));
  assert.equal(aufrufe.filter(([n]) => n === 'kassenEinreihen').length, 2);
});

test('settings, drivers, pause, hints and unknown types', async () => {
  await nachrichtVerarbeiten({ typ: 'einstellungen', drucker: { copies: 3 } });
  assert.equal(z.drucker.copies, 3);
  assert.equal(z.drucker.paperWidth, 80, 'missing fields fall back to the defaults');
  await nachrichtVerarbeiten({ typ: 'fahrer', fahrer: { modus: 'PFLICHT', aufBon: true, liste: [{ id: 'f1', name: 'Ali' }] } });
  assert.equal(z.fahrer.modus, 'PFLICHT');
  assert.deepEqual(aufrufe.filter(([n]) => n === 'fahrerAufBonSetzen').at(-1), ['fahrerAufBonSetzen', true]);
  await nachrichtVerarbeiten({ typ: 'pause', an: true });
  assert.equal(z.pause, true);
  await nachrichtVerarbeiten({ typ: 'hinweis', text: 'Heute Feiertag' });
  assert.equal(z.meldung, 'Heute Feiertag');
  mock.timers.tick(8000);
  assert.equal(z.meldung, null);
  await nachrichtVerarbeiten({ typ: 'fehler', text: 'Kaputt' });
  assert.equal(z.meldung, 'Kaputt');
  aufrufe.length = 0;
  await nachrichtVerarbeiten({ typ: 'gibtsnicht' });
  await naechsteAufgabe();
  await nachrichtVerarbeiten({ typ: 'constructor' });
  await naechsteAufgabe();
  assert.deepEqual(aufrufe.map(([n]) => n), ['erinnerungPruefen', 'alarmAbgleichen', 'neuZeichnen',
    'erinnerungPruefen', 'alarmAbgleichen', 'neuZeichnen']);
});

test('a driver settlement prints with the pairing name and paper width and reports the outcome', async () => {
  z.kopplung = { ...KOPPLUNG };
  z.druckOptionen.paperWidth = 58;
  const gedruckt = [];
  let gelingt = true;
  hakenSetzen({
    fahrerAbrechnungDrucken: async (...a) => {
      gedruckt.push(a);
      if (!gelingt) throw 'Drucker aus';
    },
  });
  const zeilen = [{ name: 'Ali', lieferungen: 3 }];
  await nachrichtVerarbeiten({ typ: 'fahrerAbrechnung', tag: '2025-01-05', zeilen });
  await mikrotasks();
  assert.deepEqual(gedruckt, [['Pizzeria', '2025-01-05', zeilen, 58]]);
  assert.equal(z.meldung, 'Fahrer-Abrechnung gedruckt.');
  mock.timers.tick(5000);
  assert.equal(z.meldung, null);
  gelingt = false;
  await nachrichtVerarbeiten({ typ: 'fahrerAbrechnung', tag: '2025-01-05', zeilen });
  await mikrotasks();
  assert.equal(z.meldung, 'Fahrer-Abrechnung konnte nicht gedruckt werden – Drucker prüfen.');
  mock.timers.tick(9999);
  assert.notEqual(z.meldung, null);
  z.kopplung = null;
  gedruckt.length = 0;
  await nachrichtVerarbeiten({ typ: 'fahrerAbrechnung', tag: '2025-01-05', zeilen });
  await mikrotasks();
  assert.deepEqual(gedruckt, [], 'not paired: nothing is printed');
});

test('"entfernt" unpairs with its message and leaves settings alone', async () => {
  z.kopplung = { ...KOPPLUNG };
  umg.bruecke.geheimnisse.set('geraeteschluessel', 'k1');
  umg.speicher.setItem('kopplung', '{"apiUrl":"ws://127.0.0.1:1"}');
  umg.speicher.setItem('ton', '{"ton":"glocke"}');
  z.bestellungen.set('a', b('a'));
  z.erinnert.add('x');
  z.pause = true;
  verbindungAufbauen(nachrichtVerarbeiten);
  WS.letzter.oeffnen();
  await nachrichtVerarbeiten({ typ: 'entfernt' });
  assert.equal(z.kopplung, null);
  assert.equal(WS.letzter.geschlossenVomCode, true, 'the connection is ended');
  assert.equal(dienstSenden({ typ: 'heartbeat' }), false, 'and gone: nothing can be sent');
  assert.equal(z.bestellungen.size, 0);
  assert.equal(umg.bruecke.geheimnisse.has('geraeteschluessel'), false);
  assert.equal(umg.speicher.getItem('kopplung'), null);
  assert.equal(umg.speicher.getItem('ton'), '{"ton":"glocke"}');
  assert.deepEqual([z.erinnert.has('x'), z.pause], [true, true]);
  assert.equal(z.meldung, 'Dieser PC wurde im Dashboard entfernt. Bitte neu verbinden.');
  mock.timers.tick(600000);
  assert.equal(z.meldung, 'Dieser PC wurde im Dashboard entfernt. Bitte neu verbinden.', 'no expiry');
  assert.equal(WS.alle.length, 1, 'no reconnect after unpairing');
});

test('verbindungAufbauen reports states into the station and keeps getrenntSeit', async () => {
  z.kopplung = { ...KOPPLUNG };
  z.appVersion = '2.0.0';
  z.getrenntSeit = null;
  verbindungAufbauen(nachrichtVerarbeiten);
  assert.equal(z.verbindungszustand, 'verbinde');
  assert.equal(z.getrenntSeit, Date.now());
  mock.timers.tick(5000);
  WS.letzter.oeffnen();
  await mikrotasks();
  assert.equal(z.verbindungszustand, 'verbunden');
  assert.equal(z.getrenntSeit, null);
  assert.equal(WS.letzter.typen('heartbeat')[0].appVersion, 'win-2.0.0');
  WS.letzter.schliessen(1006);
  assert.equal(z.getrenntSeit, Date.now());
  verbindungAufbauen(nachrichtVerarbeiten);
  assert.equal(WS.alle.length, 2, 'a second call builds a new connection');
  mock.timers.tick(5000);
  assert.equal(WS.alle.length, 2, 'and ends the first: its retry never comes');
  WS.letzter.oeffnen();
  assert.equal(dienstSenden({ typ: 'drucker' }), true);
  assert.equal(WS.letzter.typen('drucker').length, 1);
});

test('orders arriving while an earlier dispatch waits are stored in arrival order', async () => {
  const warten = [];
  hakenSetzen({ erinnerungPruefen: () => new Promise((r) => warten.push(r)) });
  const erste = nachrichtVerarbeiten({ typ: 'bestellung', bestellung: b('a') });
  await mikrotasks();
  assert.equal(warten.length, 1, 'the first dispatch waits');
  const zweite = nachrichtVerarbeiten({ typ: 'bestellung', bestellung: b('bb') });
  assert.deepEqual([...z.bestellungen.keys()], ['a', 'bb']);
  assert.equal(z.gewaehlt, 'bb');
  await mikrotasks();
  warten.forEach((r) => r());
  await Promise.all([erste, zweite]);
});
