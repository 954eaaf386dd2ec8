import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { station, aufraeumen, ticken, ruhe, bestellung, iso, START, MINUTE, KOPPLUNG } from '../hilfen/station.js';
import { stationsZustand as z, zustandZuruecksetzen } from '../../../ui/station/zustand.js';
import { erinnertLesen } from '../../../ui/station/speicher.js';
import { uhrzeitLokal } from '../../../ui/station/bestellung.js';
import { stationsTakt } from '../../../ui/station/start.js';
import { alarmsteuerungZuruecksetzen } from '../../../ui/alarm/alarmsteuerung.js';
import { bestellungAnnehmen } from '../../../ui/aktionen/aktionen.js';
import {
  erinnerungBeenden,
  erinnerungPruefen,
  erinnerungsInhalt,
  faelligeVorbestellung,
  faelligkeitText,
  istVorbestellung,
} from '../../../ui/alarm/erinnerung.js';

afterEach(aufraeumen);

const um = (minuten) => iso(START + minuten * MINUTE);

/** An accepted pickup ordered an hour before START, wanted `minuten` after START. */
function vorbestellung(minuten = 40, mehr = {}) {
  return bestellung({ status: 'ANGENOMMEN', type: 'ABHOLUNG', createdAt: um(-60), requestedAt: um(minuten), ...mehr });
}

/** A paired station without a Service connection; reminders need none. */
function erinnerungsStation(optionen = {}) {
  const s = station({ gekoppelt: false, ...optionen });
  z.kopplung = { ...KOPPLUNG };
  return s;
}

/** What a reload keeps: pairing, orders from the next greeting, and "erinnert" from storage. */
function neuLaden() {
  const bestellungen = z.bestellungen;
  zustandZuruecksetzen();
  alarmsteuerungZuruecksetzen();
  z.kopplung = { ...KOPPLUNG };
  z.bestellungen = bestellungen;
  z.erinnert = erinnertLesen();
}

test('a pre-order lies more than its lead time after ordering: 15 minutes for a pickup, 30 otherwise', () => {
  const faelle = [
    ['ABHOLUNG', 15, false],
    ['ABHOLUNG', 16, true],
    ['LIEFERUNG', 30, false],
    ['LIEFERUNG', 31, true],
    ['ABHOLUNG', null, false],
  ];
  for (const [type, minuten, erwartet] of faelle) {
    const b = { type, createdAt: um(0), ...(minuten == null ? {} : { requestedAt: um(minuten) }) };
    assert.equal(istVorbestellung(b), erwartet, `${type} ${minuten}`);
  }
  assert.equal(istVorbestellung({ type: 'ABHOLUNG', createdAt: 'gestern', requestedAt: um(60) }), false);
});

test('the reminder window of a pickup ordered at 12:00 for 12:16 runs from 12:01 to an hour after 12:16', () => {
  const b = vorbestellung(16, { createdAt: um(0) });
  const faelle = [
    [START + MINUTE - 1, false],
    [START + MINUTE, true],
    [START + 76 * MINUTE, true],
    [START + 76 * MINUTE + 1, false],
    [START + 106 * MINUTE, false], // accepted 90 minutes after the wanted time: never reminded
  ];
  for (const [jetzt, faellig] of faelle) {
    assert.equal(faelligeVorbestellung(new Map([[b.id, b]]), new Set(), new Map(), jetzt), faellig ? b : null,
      new Date(jetzt).toISOString());
  }
  const nurBis1215 = vorbestellung(15, { createdAt: um(0) });
  assert.equal(faelligeVorbestellung([nurBis1215], new Set(), new Map(), START + 5 * MINUTE), null, '12:15 is no pre-order');
});

test('only accepted, not done, not snoozed orders are reminded; the earliest wanted time first, ties in store order', () => {
  const jetzt = START + 30 * MINUTE;
  const spaet = vorbestellung(45);
  const frueh = vorbestellung(40);
  const gleich = vorbestellung(40);
  const alle = [spaet, frueh, gleich];
  assert.equal(faelligeVorbestellung(alle, new Set(), new Map(), jetzt), frueh);
  assert.equal(faelligeVorbestellung([spaet, gleich, frueh], new Set(), new Map(), jetzt), gleich);
  assert.equal(faelligeVorbestellung(alle, new Set([frueh.id]), new Map(), jetzt), gleich);
  assert.equal(faelligeVorbestellung(alle, new Set(), new Map([[frueh.id, jetzt + 1]]), jetzt), gleich);
  assert.equal(faelligeVorbestellung(alle, new Set(), new Map([[frueh.id, jetzt]]), jetzt), frueh, 'snooze over');
  assert.equal(faelligeVorbestellung([{ ...frueh, status: 'NEU' }], new Set(), new Map(), jetzt), null);
  assert.equal(faelligeVorbestellung([{ ...frueh, status: 'ABHOLBEREIT' }], new Set(), new Map(), jetzt), null);
});

test('a due reminder selects its order and starts the reminder alarm, unless an order is new or the PC unpaired', async () => {
  const r = vorbestellung(10);
  const neu = bestellung();
  const s = erinnerungsStation({ bestellungen: [r, neu] });
  await erinnerungPruefen();
  assert.equal(z.erinnerung, null, 'a new order waits');
  z.bestellungen.delete(neu.id);
  z.kopplung = null;
  await erinnerungPruefen();
  assert.equal(z.erinnerung, null, 'not paired');
  z.kopplung = { ...KOPPLUNG };
  await erinnerungPruefen();
  assert.equal(z.erinnerung, r.id);
  assert.equal(z.gewaehlt, r.id);
  assert.equal(z.alarm, 'erinnerung');
  assert.deepEqual(s.befehle('alarm_starten'), [{ ton: 'klassik', lautstaerke: 1, systemAnheben: true, nachVorne: true }]);
  await ruhe();
  assert.ok(s.renders.length > 0);

  // A showing reminder gives way to a new order and to unpairing, without being marked done.
  z.bestellungen.set(neu.id, neu);
  await erinnerungPruefen();
  assert.equal(z.erinnerung, null, 'a new order arrived');
  z.bestellungen.delete(neu.id);
  await erinnerungPruefen();
  assert.equal(z.erinnerung, r.id, 'back once the new order is answered');
  z.kopplung = null;
  await erinnerungPruefen();
  assert.equal(z.erinnerung, null, 'unpaired');
  assert.equal(z.erinnert.size, 0);
});

test('a new order during a reminder switches the alarm; after its acceptance the reminder comes back at the next tick', async () => {
  const r = vorbestellung(10);
  const s = station({ bestellungen: [r] });
  stationsTakt();
  await ruhe();
  assert.equal(z.erinnerung, r.id);

  const neu = bestellung();
  s.empfangen({ typ: 'bestellung', bestellung: neu });
  await ruhe();
  assert.equal(z.erinnerung, null, 'the reminder yields');
  assert.equal(z.alarm, 'bestellung');
  assert.equal(s.befehle('alarm_starten').length, 2, 'the alarm switched');
  assert.equal(s.befehle('alarm_stoppen').length, 0);
  assert.equal(z.erinnert.has(r.id), false, 'not marked done');

  const annehmen = bestellungAnnehmen(neu);
  await ruhe();
  s.antworten(s.letzte('status'), { ok: true, bestellung: { ...neu, status: 'ANGENOMMEN' } });
  await annehmen;
  assert.equal(z.erinnerung, null);
  assert.equal(s.befehle('alarm_stoppen').length, 1);
  stationsTakt();
  await ruhe();
  assert.equal(z.erinnerung, r.id);
  assert.equal(z.alarm, 'erinnerung');
  assert.equal(s.befehle('alarm_starten').length, 3);
});

test('a snoozed reminder comes back after 5 minutes, or at once after a reload; "erledigt" survives a reload', async () => {
  const r = vorbestellung(10);
  const s = erinnerungsStation({ bestellungen: [r] });
  await erinnerungPruefen();
  await erinnerungBeenden('schlummern');
  assert.equal(z.erinnerung, null);
  assert.equal(z.alarm, null);
  assert.equal(s.befehle('alarm_stoppen').length, 1);
  await ticken(5 * MINUTE - 1);
  await erinnerungPruefen();
  assert.equal(z.erinnerung, null, 'still snoozed');
  await ticken(1);
  await erinnerungPruefen();
  assert.equal(z.erinnerung, r.id, 'back from 5 minutes on');

  await erinnerungBeenden('schlummern');
  neuLaden();
  await erinnerungPruefen();
  assert.equal(z.erinnerung, r.id, 'a snooze is forgotten by a reload');

  await erinnerungBeenden('erledigt');
  assert.deepEqual(s.speicher.json('erinnert'), [r.id]);
  neuLaden();
  await ticken(10 * MINUTE);
  await erinnerungPruefen();
  assert.equal(z.erinnerung, null, 'done stays done');
});

test('ending a reminder shows the next due one at once', async () => {
  const a = vorbestellung(10);
  const b = vorbestellung(12);
  const s = erinnerungsStation({ bestellungen: [a, b] });
  await erinnerungPruefen();
  assert.equal(z.erinnerung, a.id);
  await erinnerungBeenden('erledigt');
  assert.equal(z.erinnerung, b.id);
  assert.equal(z.gewaehlt, b.id);
  assert.equal(z.alarm, 'erinnerung');
  assert.deepEqual(s.bruecke.aufrufe.map((x) => x.befehl).filter((x) => x.startsWith('alarm')),
    ['alarm_starten', 'alarm_stoppen', 'alarm_starten']);
});

test('"erinnert" keeps the last 500 ids, in memory as in storage', async () => {
  const alt = Array.from({ length: 500 }, (_, i) => `x${i}`);
  const r = vorbestellung(10);
  const s = erinnerungsStation({ bestellungen: [r], speicher: { erinnert: JSON.stringify(alt) } });
  z.erinnert = erinnertLesen();
  await erinnerungPruefen();
  await erinnerungBeenden('erledigt');
  const gespeichert = s.speicher.json('erinnert');
  assert.equal(gespeichert.length, 500);
  assert.deepEqual([gespeichert[0], gespeichert.at(-1)], ['x1', r.id]);
  assert.deepEqual([...z.erinnert], gespeichert);
});

test('a status update moving the reminded order on ends it as done; a greeting without it only clears it', async () => {
  const r = vorbestellung(10);
  const s = station({ bestellungen: [r] });
  await erinnerungPruefen();
  s.empfangen({ typ: 'bestellung.status', bestellung: { ...r, status: 'ABHOLBEREIT' } });
  await ruhe();
  assert.equal(z.erinnerung, null);
  assert.deepEqual(s.speicher.json('erinnert'), [r.id]);
  assert.equal(z.alarm, null);

  const zweite = vorbestellung(12);
  z.bestellungen.set(zweite.id, zweite);
  await erinnerungPruefen();
  assert.equal(z.erinnerung, zweite.id);
  s.empfangen({ typ: 'hallo', drucker: {}, bestellungen: [], restaurant: { name: 'R' }, geraet: { name: 'G' } });
  await ruhe();
  assert.equal(z.erinnerung, null);
  assert.equal(z.erinnert.has(zweite.id), false);
  assert.equal(z.alarm, null);
});

test('the due label counts whole minutes to the wanted time', () => {
  const faelle = [
    [10 * MINUTE, 'in 10 Min.'],
    [31000, 'in 1 Min.'],
    [29000, 'jetzt'],
    [0, 'jetzt'],
    [-29000, 'jetzt'],
    [-31000, 'seit 1 Min. fällig'],
    [-90 * MINUTE, 'seit 90 Min. fällig'],
  ];
  for (const [abstand, text] of faelle) assert.equal(faelligkeitText(iso(START + abstand), START), text, String(abstand));
});

test('the reminder pop-up lines', () => {
  station({ gekoppelt: false });
  const r = vorbestellung(10, {
    number: 42,
    customerName: 'Erika',
    customerPhone: '0170 1',
    totalCents: 2350,
    items: [{ name: 'Pizza', sizeName: '30 cm', quantity: 2 }, { name: 'Cola', quantity: 1 }],
  });
  assert.deepEqual(erinnerungsInhalt(r, START), {
    titel: '⏰ ERINNERUNG',
    zeitzeile: `Abholung um ${uhrzeitLokal(r.requestedAt)} Uhr (in 10 Min.)`,
    bestellzeile: '#42 · Erika · 23,50 €',
    telefon: '☎ 0170 1',
    artikel: '2x Pizza 30 cm, 1x Cola',
    erledigt: '✓ Erledigt',
    schlummern: 'In 5 Min. nochmal',
  });
});
