import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { station, aufraeumen, ticken, ruhe, bestellung, iso, START, MINUTE, KUECHE } from '../hilfen/station.js';
import { umgebungSetzen } from '../../../ui/station/umgebung.js';
import { neuZeichnen, stationsZustand as z } from '../../../ui/station/zustand.js';
import { hakenSetzen } from '../../../ui/station/haken.js';
import { warteschlangeBeobachten } from '../../../ui/druck/warteschlange.js';
import { uhrzeitBerlin } from '../../../ui/station/bestellung.js';
import { verbindungBeenden } from '../../../ui/station/dienstzugang.js';
import { alarmAbgleichen } from '../../../ui/alarm/alarmsteuerung.js';
import {
  ablehnGrundWaehlen,
  ablehnGruende,
  ausweisFehltMelden,
  bestellungAblehnen,
  bestellungAnnehmen,
  bestellungVerzoegern,
  bonNachdrucken,
  kuechenbonNachdrucken,
  restMinuten,
  statusSetzen,
} from '../../../ui/aktionen/aktionen.js';

afterEach(aufraeumen);

const ohneId = ({ anfrageId: _id, ...rest }) => rest;

/** Asserts the transient message and that it stays exactly `dauer` ms. */
async function meldungFuer(text, dauer) {
  assert.equal(z.meldung, text);
  await ticken(dauer - 1);
  assert.equal(z.meldung, text, `still shown after ${dauer - 1} ms`);
  await ticken(1);
  assert.equal(z.meldung, null, `gone after ${dauer} ms`);
}

test('accepting sends one request however often it is clicked, and prints only once the Service confirmed', async () => {
  const b = bestellung({ number: 17 });
  const s = station({ bestellungen: [b] });
  await alarmAbgleichen();
  const erster = bestellungAnnehmen(b);
  await bestellungAnnehmen(b);
  await ruhe();
  assert.equal(s.ws.typen('status').length, 1, 'the second click sends nothing');
  const anfrage = s.letzte('status');
  assert.deepEqual(ohneId(anfrage), { typ: 'status', orderId: b.id, status: 'ANGENOMMEN', minuten: 30, aktion: 'annehmen' });
  assert.deepEqual([...z.sendet], [b.id]);
  assert.ok(s.renders.some((r) => r.sendet.includes(b.id)), 'the order was drawn as busy');
  assert.equal(s.gedruckt().length, 0, 'nothing prints before the answer');
  assert.equal(z.meldung, null, 'the blocked click shows nothing');

  const bestaetigt = { ...b, status: 'ANGENOMMEN', estimatedReadyAt: iso(START + 40 * MINUTE) };
  s.antworten(anfrage, { ok: true, bestellung: bestaetigt });
  await erster;
  await ruhe();
  assert.equal(z.sendet.size, 0);
  assert.deepEqual(z.bestellungen.get(b.id), bestaetigt);
  assert.equal(s.befehle('alarm_stoppen').length, 1);
  const bons = s.gedruckt();
  assert.equal(bons.length, 1);
  assert.ok(bons[0].text.includes(`Lieferzeit: ca. ${uhrzeitBerlin(bestaetigt.estimatedReadyAt)}`));
});

test('a click acts before anything is drawn: the request, and once confirmed the alarm stop and the receipt', async () => {
  const b = bestellung({ number: 31 });
  const s = station({ bestellungen: [b] });
  // The print queue draws on every change, as the start-up wires it.
  warteschlangeBeobachten(neuZeichnen);
  await alarmAbgleichen();
  await ruhe();
  const gezeichnet = [];
  hakenSetzen({
    ansichtZeichnen: () => gezeichnet.push({
      anfragen: s.ws.typen('status').length, stopp: s.befehle('alarm_stoppen').length, bons: s.gedruckt().length,
    }),
  });

  const annahme = bestellungAnnehmen(b);
  assert.equal(s.ws.typen('status').length, 1, 'the request leaves within the click');
  assert.deepEqual(gezeichnet, [], 'nothing is drawn within the click');
  await ruhe();
  assert.deepEqual(gezeichnet, [{ anfragen: 1, stopp: 0, bons: 0 }], 'the busy order is drawn after it');

  s.antworten(s.letzte('status'), { ok: true, bestellung: { ...b, status: 'ANGENOMMEN', estimatedReadyAt: iso(START + 30 * MINUTE) } });
  await annahme;
  await ruhe();
  const danach = gezeichnet.slice(1);
  assert.ok(danach.length > 0);
  assert.deepEqual(danach[0], { anfragen: 1, stopp: 1, bons: 1 }, 'alarm stop and receipt left before the first render');
});

for (const fall of [
  { name: 'the socket is not open', optionen: { verbunden: false } },
  { name: 'there is no connection object', optionen: {}, ohneVerbindung: true },
]) {
  test(`accepting while ${fall.name}: "NICHT geändert" for 12 s, the order stays new, the alarm rings on, nothing prints`, async () => {
    const b = bestellung({ number: 23 });
    const s = station({ bestellungen: [b], ...fall.optionen });
    if (fall.ohneVerbindung) {
      verbindungBeenden();
    }
    await alarmAbgleichen();
    await bestellungAnnehmen(b);
    await ruhe();
    assert.equal(z.bestellungen.get(b.id).status, 'NEU');
    assert.equal(z.alarm, 'bestellung');
    assert.equal(s.befehle('alarm_stoppen').length, 0);
    assert.equal(s.gedruckt().length, 0);
    assert.equal(z.sendet.size, 0);
    await meldungFuer(
      'Keine Verbindung zum Server – Bestellung #23 wurde NICHT geändert. Bitte gleich noch einmal klicken.', 12000);
  });
}

test('an acceptance whose answer is lost counts when a status update arrived meanwhile, and prints the Service\'s time', async () => {
  const b = bestellung();
  const s = station({ bestellungen: [b] });
  const lauf = bestellungAnnehmen(b);
  await ruhe();
  const versprochen = iso(START + 25 * MINUTE);
  s.empfangen({ typ: 'bestellung.status', bestellung: { ...b, status: 'ANGENOMMEN', estimatedReadyAt: versprochen } });
  await ticken(10000);
  await lauf;
  await ruhe();
  assert.equal(z.meldung, null);
  const bons = s.gedruckt();
  assert.equal(bons.length, 1);
  assert.ok(bons[0].text.includes(`Lieferzeit: ca. ${uhrzeitBerlin(versprochen)}`));
});

test('the printed copy gets the promised time the Service left out; the held order stays as it came', async () => {
  const faelle = [
    {
      name: 'delivery with 45 minutes',
      b: bestellung(),
      minuten: 45,
      gesendet: { minuten: 45, aktion: 'annehmen' },
      antwort: (b) => ({ ok: true, bestellung: { ...b, status: 'ANGENOMMEN' } }),
      zeile: `Lieferzeit: ca. ${uhrzeitBerlin(iso(START + 45 * MINUTE))}`,
    },
    {
      name: 'pickup with a requested time',
      b: bestellung({ type: 'ABHOLUNG', requestedAt: iso(START + 50 * MINUTE) }),
      minuten: 45,
      gesendet: { aktion: 'annehmen' },
      antwort: () => ({ ok: true }),
      zeile: `Abholzeit: ca. ${uhrzeitBerlin(iso(START + 50 * MINUTE))}`,
    },
    {
      name: 'pickup without a requested time',
      b: bestellung({ type: 'ABHOLUNG' }),
      minuten: 20,
      gesendet: { aktion: 'annehmen' },
      antwort: () => ({ ok: true }),
      zeile: null,
    },
  ];
  for (const fall of faelle) {
    const s = station({ bestellungen: [fall.b] });
    z.minuten = fall.minuten;
    const lauf = bestellungAnnehmen(fall.b);
    await ruhe();
    const anfrage = s.letzte('status');
    assert.deepEqual(ohneId(anfrage), { typ: 'status', orderId: fall.b.id, status: 'ANGENOMMEN', ...fall.gesendet }, fall.name);
    s.antworten(anfrage, fall.antwort(fall.b));
    await lauf;
    await ruhe();
    const [bon] = s.gedruckt();
    if (fall.zeile) assert.ok(bon.text.includes(fall.zeile), `${fall.name}: ${fall.zeile}`);
    else assert.ok(!/Abholzeit|Wunschzeit/.test(bon.text), `${fall.name}: no time line`);
    assert.equal(z.bestellungen.get(fall.b.id).estimatedReadyAt, undefined, `${fall.name}: held order unchanged`);
    assert.equal(z.minuten, fall.minuten, 'the chosen time stays for the next order');
    await aufraeumen();
  }
});

test('every failure of a status request shows its own text for its own time and leaves the status as it was', async () => {
  const faelle = [
    { name: 'no connection', verbunden: false, dauer: 12000,
      text: 'Keine Verbindung zum Server – Bestellung #31 wurde NICHT geändert. Bitte gleich noch einmal klicken.' },
    { name: 'refused with a text', antwort: { ok: false, text: 'Bestellung wurde storniert.' }, dauer: 10000,
      text: 'Bestellung wurde storniert.' },
    { name: 'refused without a text', antwort: { ok: false }, dauer: 10000, text: 'Status konnte nicht gesetzt werden.' },
    { name: 'no answer', antwort: null, dauer: 12000,
      text: 'Keine Bestätigung vom Server für #31 – bitte prüfen und gegebenenfalls noch einmal klicken.' },
  ];
  for (const fall of faelle) {
    const b = bestellung({ number: 31, status: 'ANGENOMMEN' });
    const s = station({ bestellungen: [b], verbunden: fall.verbunden });
    const lauf = statusSetzen(b, 'ERLEDIGT');
    await ruhe();
    if (fall.antwort) s.antworten(s.letzte('status'), fall.antwort);
    else if (fall.antwort === null) await ticken(10000);
    assert.equal(await lauf, false, fall.name);
    assert.equal(z.bestellungen.get(b.id).status, 'ANGENOMMEN', fall.name);
    assert.equal(z.sendet.size, 0, fall.name);
    await meldungFuer(fall.text, fall.dauer);
    await aufraeumen();
  }
});

test('a refusal that carries the order replaces the held copy', async () => {
  const b = bestellung({ status: 'ANGENOMMEN' });
  const s = station({ bestellungen: [b] });
  const lauf = statusSetzen(b, 'ERLEDIGT');
  await ruhe();
  s.antworten(s.letzte('status'), { ok: false, text: 'Storniert.', bestellung: { ...b, status: 'STORNIERT' } });
  assert.equal(await lauf, false);
  assert.equal(z.bestellungen.get(b.id).status, 'STORNIERT');
});

test('restMinuten: minutes to the promised time, halves up, at least 5; 30 without a promised time', async () => {
  station({ gekoppelt: false });
  const faelle = [
    [undefined, 30],
    ['kein Datum', 30],
    [iso(START - 10 * MINUTE), 5],
    [iso(START + 2 * MINUTE), 5],
    [iso(START + 22.5 * MINUTE), 23],
    [iso(START + 22.4 * MINUTE), 22],
    [iso(START + 60 * MINUTE), 60],
  ];
  for (const [estimatedReadyAt, minuten] of faelle) {
    assert.equal(restMinuten({ estimatedReadyAt }), minuten, String(estimatedReadyAt));
  }
});

test('a delay asks for the rest plus 15 minutes; a lost answer is unconfirmed although the status matches', async () => {
  const ueberfaellig = bestellung({ status: 'ANGENOMMEN', estimatedReadyAt: iso(START - 10 * MINUTE), number: 40 });
  const ohneZeit = bestellung({ status: 'ANGENOMMEN' });
  const s = station({ bestellungen: [ueberfaellig, ohneZeit] });
  const erster = bestellungVerzoegern(ueberfaellig);
  bestellungVerzoegern(ohneZeit);
  await ruhe();
  assert.deepEqual(s.ws.typen('status').map(ohneId), [
    { typ: 'status', orderId: ueberfaellig.id, status: 'ANGENOMMEN', minuten: 20, aktion: 'verzoegern' },
    { typ: 'status', orderId: ohneZeit.id, status: 'ANGENOMMEN', minuten: 45, aktion: 'verzoegern' },
  ]);
  s.antworten(s.ws.typen('status')[1], { ok: true });
  await ticken(10000);
  await erster;
  await meldungFuer('Keine Bestätigung vom Server für #40 – bitte prüfen und gegebenenfalls noch einmal klicken.', 12000);
});

test('declining needs a reason, asks with the three paragraphs, and keeps the reason when the Service refuses', async () => {
  const b = bestellung({ number: 17 });
  const s = station({ bestellungen: [b] });
  await alarmAbgleichen();
  const fragen = [];
  let antwort = false;
  umgebungSetzen({ bestaetigen: (text) => (fragen.push(text), antwort) });

  await bestellungAblehnen(b);
  assert.equal(fragen.length, 0);
  assert.equal(s.ws.typen('status').length, 0);
  await meldungFuer('Bitte zuerst den Grund für die Ablehnung wählen.', 6000);

  ablehnGrundWaehlen(b.id, 'ausgelastet');
  await bestellungAblehnen(b);
  assert.deepEqual(fragen, ['Bestellung #17 von Erika Muster wirklich ablehnen?\n\n' +
    'Der Gast liest: „Wir sind gerade ausgelastet und können nicht rechtzeitig liefern.“\n\n' +
    'Das lässt sich nicht rückgängig machen.']);
  assert.equal(s.ws.typen('status').length, 0, 'a "no" sends nothing');

  antwort = true;
  const abgelehnt = bestellungAblehnen(b);
  await ruhe();
  assert.deepEqual(ohneId(s.letzte('status')), { typ: 'status', orderId: b.id, status: 'ABGELEHNT', grund: 'ausgelastet' });
  s.antworten(s.letzte('status'), { ok: false, text: 'Ablehnung gerade nicht möglich.' });
  await abgelehnt;
  assert.equal(z.meldung, 'Ablehnung gerade nicht möglich.');
  assert.equal(z.ablehnGrund.get(b.id), 'ausgelastet', 'the reason stays selected');
  assert.equal(z.alarm, 'bestellung');

  const zweiter = bestellungAblehnen(b);
  await ruhe();
  s.antworten(s.letzte('status'), { ok: true, bestellung: { ...b, status: 'ABGELEHNT' } });
  await zweiter;
  assert.equal(z.ablehnGrund.has(b.id), false);
  assert.equal(s.befehle('alarm_stoppen').length, 1);
});

test('each decline reason quotes its own guest text', async () => {
  station({ gekoppelt: false });
  const b = bestellung({ number: 5, customerName: 'Max' });
  for (const eintrag of ablehnGruende) {
    const fragen = [];
    umgebungSetzen({ bestaetigen: (text) => (fragen.push(text), false) });
    ablehnGrundWaehlen(b.id, eintrag.grund);
    await bestellungAblehnen(b);
    assert.equal(fragen[0].split('\n\n')[1], `Der Gast liest: „${eintrag.gastText}“`);
  }
  assert.deepEqual(ablehnGruende.map((g) => [g.grund, g.label]), [
    ['geschlossen', 'Wir haben bereits geschlossen'],
    ['ausgelastet', 'Zu viel los'],
    ['adresse', 'Adresse außerhalb'],
    ['ausverkauft', 'Artikel ausverkauft'],
  ]);
});

test('a missing ID is confirmed with the order\'s age limit and, for online payment, the refund', async () => {
  const faelle = [
    { mehr: { paymentMethod: 'ONLINE', minAge: 16 },
      text: 'Altersnachweis fehlte bei #61? Die Artikel ab 16 werden aus der Bestellung genommen und anteilig erstattet.' },
    { mehr: { paymentMethod: 'BAR' },
      text: 'Altersnachweis fehlte bei #61? Die Artikel ab 18 werden aus der Bestellung genommen.' },
    { mehr: { paymentMethod: 'VOR_ORT', minAge: 0 },
      text: 'Altersnachweis fehlte bei #61? Die Artikel ab 18 werden aus der Bestellung genommen.' },
  ];
  for (const fall of faelle) {
    const b = bestellung({ number: 61, status: 'ERLEDIGT', ageCheck: true, ...fall.mehr });
    const s = station({ bestellungen: [b] });
    const fragen = [];
    umgebungSetzen({ bestaetigen: (text) => (fragen.push(text), true) });
    ausweisFehltMelden(b);
    assert.deepEqual(fragen, [fall.text]);
    assert.deepEqual(s.ws.typen('ausweisFehlt'), [{ typ: 'ausweisFehlt', orderId: b.id }]);
    await aufraeumen();
  }
});

test('a missing ID that cannot be sent says to use the dashboard; a "no" sends nothing', async () => {
  const b = bestellung({ status: 'ERLEDIGT', ageCheck: true });
  const s = station({ bestellungen: [b], verbunden: false });
  umgebungSetzen({ bestaetigen: () => false });
  ausweisFehltMelden(b);
  assert.equal(z.meldung, null);
  umgebungSetzen({ bestaetigen: () => true });
  ausweisFehltMelden(b);
  assert.equal(s.ws.gesendet.length, 0);
  await meldungFuer('Keine Verbindung – bitte im Dashboard erfassen.', 8000);
});

test('reprints print one counter receipt even with printing off, and the kitchen ticket only in the kitchen', async () => {
  const b = bestellung({ number: 77, status: 'ANGENOMMEN' });
  const s = station({ bestellungen: [b], speicher: { kuechendrucker: KUECHE } });
  z.drucker = { ...z.drucker, printsEnabled: false, copies: 3 };
  await bonNachdrucken(b);
  assert.deepEqual(s.gedruckt().map((d) => d.port), [9100]);
  await meldungFuer('Bon #77 an den Drucker geschickt.', 4000);

  await kuechenbonNachdrucken(b);
  assert.deepEqual(s.gedruckt().map((d) => d.port), [9100, 9101]);
  assert.equal(z.meldung, 'Küchenbon #77 an den Drucker geschickt.');

  s.bruecke.antworte('drucken_netz', () => {
    throw new Error('Drucker nicht erreichbar');
  });
  await bonNachdrucken(b);
  assert.equal(z.meldung, 'Bon #77 an den Drucker geschickt.', 'the queue shows the failure, not this message');
});

test('nothing is reprinted while the station is not paired', async () => {
  const b = bestellung({ status: 'ANGENOMMEN' });
  const s = station({ bestellungen: [b], gekoppelt: false });
  await bonNachdrucken(b);
  assert.equal(s.gedruckt().length, 0);
  assert.equal(z.meldung, null);
});
