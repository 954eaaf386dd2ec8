import { test } from 'node:test';
import assert from 'node:assert/strict';
import { anSimulator, fertigeBestellung, gekoppelterSpeicher, kassenUmgebung } from './hilfen.js';
import { warteBis } from '../hilfen/warten.js';
import { kassenSimulatorStarten } from '../../../sim/kasse/index.js';
import { haken } from '../../../ui/station/haken.js';
import { nachrichtVerarbeiten } from '../../../ui/station/nachrichten.js';
import { zustandZuruecksetzen } from '../../../ui/station/zustand.js';
import {
  beiseiteErneutSenden,
  beiseiteVerwerfen,
  kassenBeiseite,
  kasseGekoppelt,
  kassePaaren,
  kasseStarten,
  kasseTrennen,
  kassenBuchung,
  kassenEinreihen,
  kassenFehlertext,
  kassenSenden,
  kassenStatus,
  kassenSuche,
  kassenTest,
  kassenUebergabe,
  kassenZiel,
} from '../../../ui/kasse/index.js';

const ok = (wert) => ({ status: 200, text: JSON.stringify(wert) });

/** A paired link: key in the secret store, pairing stored, started. */
async function gekoppelt(optionen = {}) {
  const umg = kassenUmgebung({
    ...optionen,
    speicher: gekoppelterSpeicher('127.0.0.1', optionen.gekoppeltSeit ?? Date.parse('2026-12-14T08:00:00Z'), optionen.speicher),
  });
  umg.bruecke.geheimnisse.set('tresilo-schluessel', 'geheim-1');
  umg.geaendert = 0;
  await kasseStarten(() => {
    umg.geaendert += 1;
  });
  await warteBis(() => umg.geaendert > 0, { text: 'erster Lauf' });
  return umg;
}

test('the core seams are filled by the register link', () => {
  assert.equal(haken.kasseStarten, kasseStarten);
  assert.equal(haken.kassenSenden, kassenSenden);
  assert.equal(haken.kassenEinreihen, kassenEinreihen);
});

test('targets, failure texts and which orders are handed over', () => {
  for (const [ein, aus] of [
    ['kasse', 'kasse:47811'],
    ['  192.168.1.20:8080 ', '192.168.1.20:8080'],
    ['127.0.0.1', '127.0.0.1:47811'],
  ]) {
    assert.equal(kassenZiel(ein), aus, ein);
  }
  for (const [inhalt, aus] of [
    ['{"fehler":"TSE fehlt"}', 'TSE fehlt'],
    ['{"fehler":null}', 'ersatz'],
    ['{}', 'ersatz'],
    ['Internal Server Error', 'ersatz'],
    ['', 'ersatz'],
  ]) {
    assert.equal(kassenFehlertext(inhalt, 'ersatz'), aus, inhalt);
  }
  for (const [status, paymentMethod, vorfuehrung, aus] of [
    ['ERLEDIGT', 'BAR', undefined, true],
    ['ERLEDIGT', 'ONLINE', 'Demo-Pizzeria', false],
    ['ABHOLBEREIT', 'VOR_ORT', undefined, true],
    ['ABHOLBEREIT', 'BAR', undefined, false],
    ['UNTERWEGS', 'BAR', undefined, false],
    ['ABGELEHNT', 'VOR_ORT', undefined, false],
    ['STORNIERT', 'BAR', undefined, false],
  ]) {
    assert.equal(kassenUebergabe({ status, paymentMethod, vorfuehrung }), aus, `${status} ${paymentMethod} ${vorfuehrung}`);
  }
});

test('the booking record field by field', () => {
  const jetzt = Date.parse('2026-12-14T13:05:09.042Z');
  const b = fertigeBestellung({
    number: '17a',
    paymentStatus: 'BEZAHLT',
    customerName: null,
    deliveryFeeCents: 250,
    totalCents: 1000,
    ageFailedCents: 1200,
    items: [
      { name: 'Pizza', sizeName: '32 cm', quantity: 2, totalCents: 2400, vatRate: 7, depositCents: 25,
        options: [{ name: 'Extra Käse' }, { name: '2x Dip' }, { name: '' }] },
      { name: 'Bier', sizeName: '', quantity: 3, totalCents: 900, vatRate: null, notHandedOver: true, options: [] },
    ],
  });
  const buchung = kassenBuchung(b, jetzt);
  assert.deepEqual(Object.keys(buchung).filter((k) => buchung[k] !== undefined), [
    'id', 'nummer', 'art', 'zahlweise', 'bezahlt', 'zahlartText', 'kunde', 'erledigtUm', 'positionen',
    'liefergebuehrCent', 'nachlaesse', 'gesamtCent',
  ]);
  assert.deepEqual(JSON.parse(JSON.stringify(buchung)), {
    id: 'b-1', nummer: '17a', art: 'LIEFERUNG', zahlweise: 'BAR', bezahlt: true, zahlartText: 'Barzahlung',
    kunde: null, erledigtUm: '2026-12-14T13:05:09.042Z',
    positionen: [
      { text: 'Pizza 32 cm + Extra Käse + 2x Dip', menge: 2, gesamtCent: 2400, steuersatz: 7, pfandCent: 50, nichtUebergeben: false },
      { text: 'Bier', menge: 3, gesamtCent: 900, steuersatz: -1, pfandCent: 0, nichtUebergeben: true },
    ],
    liefergebuehrCent: 250, nachlaesse: [], gesamtCent: -200,
  });

  const ohne = JSON.parse(JSON.stringify(kassenBuchung(fertigeBestellung({ paymentLabel: undefined }), jetzt)));
  assert.equal('liefergebuehrCent' in ohne, false, 'no deliveryFeeCents, no field');
  assert.equal('zahlartText' in ohne, false);
  assert.equal(ohne.positionen[0].steuersatz, -1);

  for (const [felder, nachlaesse] of [
    [{ discountCents: 300 }, [{ text: 'Nachlass', cent: 300 }]],
    [{ discountCents: 300, voucherCode: ' SOMMER ' }, [{ text: 'Gutschein SOMMER', cent: 300 }]],
    [{ discountCents: 300, nachlass: [] }, []],
    [{ discountCents: 300, nachlass: null }, [{ text: 'Nachlass', cent: 300 }]],
    [{ nachlass: [{ text: 'Stammkunde', cents: 150 }] }, [{ text: 'Stammkunde', cent: 150 }]],
    [{ discountCents: 0, voucherCode: 'X' }, []],
  ]) {
    assert.deepEqual(kassenBuchung(fertigeBestellung(felder), jetzt).nachlaesse, nachlaesse, JSON.stringify(felder));
  }
});

test('pairing: address, code digits, refusals and the key', async (t) => {
  const kasse = await kassenSimulatorStarten({ code: '123456' });
  t.after(() => kasse.close());
  const umg = kassenUmgebung({ jetzt: () => 1_700_000_000_000 });

  await assert.rejects(kassePaaren(` ${kasse.adresse} `, '654 321', 'PC Kasse'),
    { message: 'Der Code stimmt nicht. Bitte den Code von der Kasse eingeben.' });
  kasse.setze({ koppeln: 'ohne-fehler' });
  await assert.rejects(kassePaaren(kasse.adresse, '1', 'PC Kasse'), { message: 'Tresilo hat die Kopplung abgelehnt (403).' });
  kasse.setze({ koppeln: 'ohne-schluessel' });
  await assert.rejects(kassePaaren(kasse.adresse, '123456', 'PC Kasse'), { message: 'Tresilo hat keinen Schlüssel geschickt.' });
  assert.equal(kasseGekoppelt(), false);

  kasse.setze({ koppeln: 'normal' });
  await kassePaaren(` ${kasse.adresse} `, '123 456', 'PC Kasse');
  assert.deepEqual(JSON.parse(kasse.anfragen.at(-1).inhalt), { code: '123456', geraet: 'PC Kasse' });
  assert.equal(kasse.anfragen.at(-1).kopf.authorization, undefined, 'pairing sends no key');
  assert.equal(kasseGekoppelt(), true);
  assert.deepEqual(umg.speicher.json('tresilo'), { adresse: kasse.adresse, gekoppeltSeit: 1_700_000_000_000 });
  assert.equal(umg.bruecke.geheimnisse.get('tresilo-schluessel'), [...kasse.schluessel][0]);
  assert.equal(await kassenTest(), 'Verbindung klappt (Tresilo 3.2.1).');
  kasse.setze({ info: 'ohne-version' });
  assert.equal(await kassenTest(), 'Verbindung klappt (Tresilo ).');
  kasse.setze({ info: 'unbekannt' });
  await assert.rejects(kassenTest(), { message: 'Tresilo ist erreichbar, kennt diesen PC aber nicht. Bitte neu koppeln.' });

  await kasse.ausschalten();
  await assert.rejects(kassenTest(), { message: 'Tresilo ist nicht erreichbar (ist die Kasse eingeschaltet und Tresilo geöffnet?).' });
});

test('a key with a control character is refused at pairing, and a good one pairs at once after', async () => {
  const schluessel = ['geheim\n', 'ge\theim', 'geheim\u007f', 'geheim-2'];
  const umg = kassenUmgebung({ anfrage: () => ok({ schluessel: schluessel.shift() }) });
  for (let i = 0; i < 3; i += 1) {
    await assert.rejects(kassePaaren('127.0.0.1', '123456', 'PC'), { message: 'Ungültiger Schlüssel der Kasse.' });
    assert.equal(kasseGekoppelt(), false);
    assert.equal(umg.bruecke.geheimnisse.get('tresilo-schluessel'), undefined);
  }
  await kassePaaren('127.0.0.1', '123456', 'PC');
  assert.equal(umg.bruecke.geheimnisse.get('tresilo-schluessel'), 'geheim-2');
});

test('pairing targets: empty field, host only, host and port; a 200 that is not JSON', async () => {
  const umg = kassenUmgebung({ anfrage: () => ({ status: 200, text: 'kein json' }) });
  for (const [eingabe, ziel] of [['', '127.0.0.1:47811'], ['kasse', 'kasse:47811'], ['192.168.1.20:8080', '192.168.1.20:8080']]) {
    // The JSON reader's own message, whatever its wording.
    await assert.rejects(kassePaaren(eingabe, '1', 'PC'), (fehler) => /JSON/.test(fehler.message));
    assert.equal(umg.anfragen().at(-1).adresse, ziel, eingabe);
  }
  umg.bruecke.antworte('tresilo_anfrage', ok({ schluessel: 'k' }));
  await kassePaaren('  ', '1', 'PC');
  assert.equal(umg.speicher.json('tresilo').adresse, '127.0.0.1');
});

test('browser-only: every request answers 0, so pairing is refused with (0)', async () => {
  kassenUmgebung();
  const umg = await import('../hilfen/umgebung.js');
  umg.testUmgebung({ bruecke: null });
  await assert.rejects(kassePaaren('', '123456', 'PC'), { message: 'Tresilo hat die Kopplung abgelehnt (0).' });
  assert.deepEqual(await kassenSuche(), []);
});

test('queueing: only when paired, qualifying, not before the slack, never twice', async () => {
  const gekoppeltSeit = Date.parse('2026-12-14T14:00:00+01:00');
  const umg = await gekoppelt({ gekoppeltSeit, anfrage: () => new Promise(() => {}) });
  const faelle = [
    ['frueh', { createdAt: '2026-12-14T08:30:00+01:00' }, true],
    ['zu-frueh', { createdAt: '2026-12-14T07:30:00+01:00' }, false],
    ['unlesbar', { createdAt: 'gestern' }, true],
    ['demo', { vorfuehrung: 'Demo-Pizzeria' }, false],
    ['unterwegs', { status: 'UNTERWEGS' }, false],
  ];
  for (const [id, felder] of faelle) kassenEinreihen(fertigeBestellung({ id, ...felder }));
  kassenEinreihen(fertigeBestellung({ id: 'frueh' }));
  assert.deepEqual(umg.speicher.json('tresilo-warteschlange').map((e) => e.id), faelle.filter((f) => f[2]).map((f) => f[0]));
  const eintrag = umg.speicher.json('tresilo-warteschlange')[0];
  assert.deepEqual({ ...eintrag, daten: undefined }, {
    id: 'frueh', nummer: 17, daten: undefined, seit: eintrag.seit, versuche: 0, fehler: null,
  });
  assert.equal(JSON.parse(eintrag.daten).id, 'frueh');
  assert.equal(kassenStatus().wartend, 2);

  await kasseTrennen();
  kassenEinreihen(fertigeBestellung({ id: 'danach' }));
  assert.deepEqual(umg.speicher.json('tresilo-warteschlange'), [], 'unpaired: dropped, and nothing new is queued');
  assert.deepEqual(umg.speicher.json('tresilo'), { adresse: '127.0.0.1', gekoppeltSeit: null });
  assert.equal(umg.bruecke.geheimnisse.has('tresilo-schluessel'), false);
});

test('a run: booked, refused 500 without JSON, the third waits; the status texts', async () => {
  const antworten = [ok({ ergebnis: 'gebucht', bonNr: 4711 }), { status: 500, text: 'Internal Server Error' }];
  const umg = await gekoppelt({ anfrage: () => antworten.shift() ?? new Promise(() => {}) });
  const speicher = umg.speicher;
  const warteschlange = ['a', 'b', 'c'].map((id, i) => ({ id, nummer: i + 1, daten: `{"id":"${id}"}`, seit: 1, versuche: 0, fehler: null }));
  speicher.setItem('tresilo-warteschlange', JSON.stringify(warteschlange));
  await kassenSenden();

  assert.deepEqual(umg.anfragen().map((a) => [a.adresse, a.pfad, a.schluessel, a.inhalt]), [
    ['127.0.0.1:47811', '/tresilo/v1/bestellungen', 'geheim-1', '{"id":"a"}'],
    ['127.0.0.1:47811', '/tresilo/v1/bestellungen', 'geheim-1', '{"id":"b"}'],
  ]);
  assert.deepEqual(speicher.json('tresilo-gesendet'), ['a']);
  const [b, c] = speicher.json('tresilo-warteschlange');
  assert.deepEqual([b.id, b.versuche, b.fehler], ['b', 1, 'Tresilo hat die Bestellung nicht angenommen (500).']);
  assert.deepEqual([c.id, c.versuche, c.fehler], ['c', 0, null]);
  assert.deepEqual(kassenStatus(), {
    wartend: 2, fehler: 'Tresilo hat die Bestellung nicht angenommen (500).', letzteBuchung: 'Bestellung 1 in Tresilo gebucht (Bon 4711).',
  });
  assert.equal(umg.geaendert, 2, 'the listener hears of every run');

  for (const [antwort, letzteBuchung, fehler] of [
    [ok({ ergebnis: 'wartet' }), 'Bestellung 2 wartet in Tresilo (bitte kassieren).', null],
    [ok({ ergebnis: 'wartet', hinweis: 'Kasse 2' }), 'Bestellung 2 wartet in Tresilo (Kasse 2).', null],
    [ok({ ergebnis: 'gebucht' }), 'Bestellung 2 in Tresilo gebucht.', null],
    [{ status: 200, text: 'kaputt' }, 'Bestellung 2 in Tresilo gebucht.', null],
    [{ status: 401, text: '' }, 'Bestellung 2 in Tresilo gebucht.', 'Tresilo kennt diesen PC nicht mehr. Bitte neu koppeln.'],
    [{ status: 202, text: '{"fehler":"Kassensturz läuft"}' }, 'Bestellung 2 in Tresilo gebucht.', 'Kassensturz läuft'],
  ]) {
    speicher.setItem('tresilo-warteschlange', JSON.stringify([b]));
    antworten.push(antwort);
    await kassenSenden();
    assert.deepEqual([kassenStatus().letzteBuchung, kassenStatus().fehler], [letzteBuchung, fehler], antwort.text);
  }
});

const eintraege = (...ids) => ids.map((id, i) => ({ id, nummer: i + 1, daten: `{"id":"${id}"}`, seit: 1, versuche: 0, fehler: null }));
const UNVOLLSTAENDIG = { status: 400, text: '{"fehler":"Die Buchung ist unvollständig."}' };

test('a booking the register refuses three times in a row is set aside and the queue goes on', async () => {
  const antworten = [];
  const umg = await gekoppelt({ anfrage: ({ inhalt }) => (inhalt === '{"id":"a"}' ? antworten.shift() : ok({ ergebnis: 'gebucht' })) });
  umg.speicher.setItem('tresilo-warteschlange', JSON.stringify(eintraege('a', 'b')));
  for (const lauf of [1, 2]) {
    antworten.push(UNVOLLSTAENDIG);
    await kassenSenden();
    assert.deepEqual(umg.speicher.json('tresilo-warteschlange').map((e) => [e.id, e.abgewiesen ?? 0]), [['a', lauf], ['b', 0]]);
    assert.equal(kassenStatus().fehler, 'Die Buchung ist unvollständig.');
  }
  antworten.push(UNVOLLSTAENDIG);
  await kassenSenden();
  assert.deepEqual(umg.speicher.json('tresilo-warteschlange'), []);
  assert.deepEqual(umg.speicher.json('tresilo-gesendet'), ['b'], 'the booking behind it went out in the same run');
  assert.deepEqual(kassenBeiseite(), [{ id: 'a', nummer: 1, fehler: 'Die Buchung ist unvollständig.' }]);
  assert.equal(kassenStatus().fehler, null);

  await kassenSenden();
  kassenEinreihen(fertigeBestellung({ id: 'a' }));
  assert.equal(umg.anfragen().length, 4, 'not resent by itself, nor queued again when the order comes again');

  antworten.push(ok({ ergebnis: 'gebucht' }));
  await beiseiteErneutSenden('a');
  assert.deepEqual(umg.speicher.json('tresilo-gesendet'), ['b', 'a']);
  assert.deepEqual(kassenBeiseite(), []);
});

test('only client errors about the booking set it aside; others keep stopping the queue', async () => {
  const faelle = [
    ['401', () => ({ status: 401, text: '' })],
    ['408', () => ({ status: 408, text: '' })],
    ['429', () => ({ status: 429, text: '' })],
    ['500', () => ({ status: 500, text: '' })],
    ['no connection', () => Promise.reject(new Error('Tresilo ist nicht erreichbar.'))],
    ['a 500 between two 400s', (n) => (n === 2 ? { status: 500, text: '' } : UNVOLLSTAENDIG)],
  ];
  for (const [fall, antwort] of faelle) {
    let n = 0;
    const umg = await gekoppelt({ anfrage: () => antwort(++n) });
    umg.speicher.setItem('tresilo-warteschlange', JSON.stringify(eintraege('a', 'b')));
    for (let i = 0; i < 3; i += 1) await kassenSenden();
    assert.deepEqual(umg.speicher.json('tresilo-warteschlange').map((e) => e.id), ['a', 'b'], fall);
    assert.deepEqual(kassenBeiseite(), [], fall);
  }
});

test('a set-aside booking can be dropped, and unpairing drops the set-aside ones too', async () => {
  const umg = await gekoppelt({ anfrage: () => UNVOLLSTAENDIG });
  umg.speicher.setItem('tresilo-beiseite', JSON.stringify(eintraege('a', 'b')));
  beiseiteVerwerfen('a');
  assert.deepEqual(kassenBeiseite().map((e) => e.id), ['b']);
  await kasseTrennen();
  assert.deepEqual(kassenBeiseite(), []);
});

test('a host failure is kept as the entry failure and shown in the status', async () => {
  const umg = await gekoppelt({ anfrage: () => Promise.reject(new Error('Ungültige Adresse der Kasse.')) });
  umg.speicher.setItem('tresilo-warteschlange', JSON.stringify([{ id: 'a', nummer: 1, daten: '{}', seit: 1, versuche: 2, fehler: null }]));
  await kassenSenden();
  assert.equal(umg.speicher.json('tresilo-warteschlange')[0].versuche, 3);
  assert.equal(kassenStatus().fehler, 'Ungültige Adresse der Kasse.');
});

test('during a run: a new entry is kept, a second run returns at once, unpairing drops for good', async () => {
  let freigeben;
  const umg = await gekoppelt({
    anfrage: () => new Promise((fertig) => {
      freigeben = () => fertig(ok({ ergebnis: 'gebucht' }));
    }),
  });
  kassenEinreihen(fertigeBestellung({ id: 'erste' }));
  await warteBis(() => freigeben, { text: 'erste Anfrage' });
  kassenEinreihen(fertigeBestellung({ id: 'zweite' }));
  await kassenSenden();
  assert.equal(umg.anfragen().length, 1, 'runs never overlap');
  freigeben();
  await warteBis(() => umg.geaendert === 2, { text: 'Laufende' });
  assert.deepEqual(umg.speicher.json('tresilo-warteschlange').map((e) => e.id), ['zweite'], 'queued during the run, still there');
  assert.deepEqual(umg.speicher.json('tresilo-gesendet'), ['erste']);

  freigeben = null;
  kassenEinreihen(fertigeBestellung({ id: 'dritte' }));
  const lauf = kassenSenden();
  await warteBis(() => freigeben, { text: 'zweite Anfrage' });
  await kasseTrennen();
  freigeben();
  await lauf;
  assert.deepEqual(umg.speicher.json('tresilo-warteschlange'), [], 'dropped entries do not come back');
  assert.equal(umg.anfragen().length, 2, 'nothing more is sent after unpairing');
});

test('with sim/kasse: the booked memory holds across a reconnect greeting', async (t) => {
  const kasse = await kassenSimulatorStarten({ code: '222222' });
  t.after(() => kasse.close());
  zustandZuruecksetzen();
  const umg = kassenUmgebung({ anfrage: anSimulator });
  await kassePaaren(kasse.adresse, '222222', 'PC Kasse');
  const abholung = fertigeBestellung({ id: 'ab-1', status: 'ABHOLBEREIT', type: 'ABHOLUNG', paymentMethod: 'VOR_ORT', createdAt: new Date().toISOString() });
  await nachrichtVerarbeiten({ typ: 'bestellung.status', bestellung: abholung });
  await kasse.warteAufBuchungen(1);
  await warteBis(() => kassenStatus().wartend === 0 && umg.speicher.json('tresilo-gesendet')?.length === 1);
  await nachrichtVerarbeiten({ typ: 'bestellung.status', bestellung: { ...abholung, status: 'ERLEDIGT' } });
  await nachrichtVerarbeiten({ typ: 'hallo', bestellungen: [{ ...abholung, status: 'ERLEDIGT' }] });
  await kassenSenden();
  assert.equal(kasse.gebucht('ab-1'), 1);
  assert.equal(kasse.buchungen.length, 1);
  assert.equal(kassenStatus().letzteBuchung, 'Bestellung 17 in Tresilo gebucht (Bon 4711).');
});

test('a stored pairing without a readable key counts as not paired and sends nothing', async () => {
  const umg = kassenUmgebung({ speicher: gekoppelterSpeicher('127.0.0.1', 1, { 'tresilo-warteschlange': '[{"id":"a","daten":"{}"}]' }) });
  umg.bruecke.antworte('geheimnis_lesen', () => Promise.reject(new Error('Schlüsselbund gesperrt')));
  let gerufen = 0;
  await kasseStarten(() => {
    gerufen += 1;
  });
  await kassenSenden();
  assert.equal(kasseGekoppelt(), false);
  assert.deepEqual([umg.anfragen().length, gerufen, kassenStatus().wartend], [0, 0, 1]);
});
