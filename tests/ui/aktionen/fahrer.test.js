// The driver: who may be chosen, the dialog when an order moves on, and the driver request.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { station, aufraeumen, ticken, ruhe, bestellung } from '../hilfen/station.js';
import { stationsZustand as z } from '../../../ui/station/zustand.js';
import { statusSetzen } from '../../../ui/aktionen/aktionen.js';
import {
  fahrerDialog,
  fahrerDialogOeffnen,
  fahrerUebernehmen,
  fahrerWahlAbbrechen,
  fahrerZeile,
  weiterschalten,
} from '../../../ui/aktionen/fahrer.js';

afterEach(aufraeumen);

const FAHRER = [{ id: 'f1', name: 'Ali' }, { id: 'f2', name: 'Bea', kuerzel: 'B' }];

const ohneId = ({ anfrageId: _id, ...rest }) => rest;

/** Asserts the transient message and that it stays exactly `dauer` ms. */
async function meldungFuer(text, dauer) {
  assert.equal(z.meldung, text);
  await ticken(dauer - 1);
  assert.equal(z.meldung, text, `still shown after ${dauer - 1} ms`);
  await ticken(1);
  assert.equal(z.meldung, null, `gone after ${dauer} ms`);
}

test('moving on asks for a driver where the mode wants one and otherwise requests the status at once', async () => {
  const faelle = [
    { modus: 'PFLICHT', liste: FAHRER, ziel: 'ERLEDIGT', dialog: true, ohneFahrer: false, zeile: 'Fahrer: noch keiner (Pflicht)' },
    { modus: 'PFLICHT', liste: FAHRER, ziel: 'UNTERWEGS', dialog: true, ohneFahrer: false },
    { modus: 'OPTIONAL', liste: FAHRER, ziel: 'UNTERWEGS', dialog: true, ohneFahrer: true, zeile: 'Fahrer: noch keiner' },
    { modus: 'OPTIONAL', liste: FAHRER, ziel: 'ERLEDIGT', dialog: false },
    { modus: 'PFLICHT', liste: [], ziel: 'ERLEDIGT', dialog: false, zeile: null },
    { modus: 'AUS', liste: FAHRER, ziel: 'UNTERWEGS', dialog: false, zeile: null },
    { modus: 'PFLICHT', liste: FAHRER, ziel: 'ERLEDIGT', dialog: false, mehr: { fahrer: { id: 'f1', name: 'Ali' } },
      zeile: 'Fahrer: Ali' },
    { modus: 'PFLICHT', liste: FAHRER, ziel: 'ERLEDIGT', dialog: false, mehr: { type: 'ABHOLUNG' }, zeile: null },
  ];
  for (const fall of faelle) {
    const name = `${fall.modus}, ${fall.liste.length} drivers, ${fall.ziel}, ${JSON.stringify(fall.mehr ?? {})}`;
    const b = bestellung({ status: 'ANGENOMMEN', ...fall.mehr });
    const s = station({ bestellungen: [b] });
    z.fahrer = { modus: fall.modus, aufBon: false, liste: fall.liste };
    if ('zeile' in fall) assert.equal(fahrerZeile(b), fall.zeile, name);
    weiterschalten(b, fall.ziel);
    await ruhe();
    if (fall.dialog) {
      assert.deepEqual(z.fahrerWahl, { orderId: b.id, ziel: fall.ziel }, name);
      assert.equal(s.ws.typen('status').length, 0, name);
      assert.equal(fahrerDialog().ohneFahrer, fall.ohneFahrer, name);
      assert.equal(fahrerDialog().entfernen, false, name);
    } else {
      assert.equal(z.fahrerWahl, null, name);
      assert.deepEqual(ohneId(s.letzte('status')), { typ: 'status', orderId: b.id, status: fall.ziel }, name);
    }
    await aufraeumen();
  }
});

test('a driver picked in the dialog goes with the status; "Ohne Fahrer weiter" sends none; "Abbrechen" sends nothing', async () => {
  const b = bestellung({ status: 'ANGENOMMEN' });
  const s = station({ bestellungen: [b] });
  z.fahrer = { modus: 'PFLICHT', aufBon: true, liste: FAHRER };
  await weiterschalten(b, 'ERLEDIGT');
  fahrerWahlAbbrechen();
  assert.equal(z.fahrerWahl, null);

  z.fahrer.modus = 'OPTIONAL';
  await weiterschalten(b, 'UNTERWEGS');
  const ohne = fahrerUebernehmen();
  await ruhe();
  assert.equal(z.fahrerWahl, null);
  s.antworten(s.letzte('status'), { ok: true });
  await ohne;

  await weiterschalten(b, 'UNTERWEGS');
  const mit = fahrerUebernehmen('f2');
  await ruhe();
  s.antworten(s.letzte('status'), { ok: true });
  await mit;
  assert.deepEqual(s.ws.typen('status').map(ohneId), [
    { typ: 'status', orderId: b.id, status: 'UNTERWEGS' },
    { typ: 'status', orderId: b.id, status: 'UNTERWEGS', fahrerId: 'f2' },
  ]);
});

test('"Fahrer entfernen" is offered for an assigned driver unless a PFLICHT delivery is already on its way or done', async () => {
  const faelle = [
    { modus: 'OPTIONAL', status: 'ANGENOMMEN', fahrer: true, entfernen: true },
    { modus: 'OPTIONAL', status: 'UNTERWEGS', fahrer: true, entfernen: true },
    { modus: 'OPTIONAL', status: 'ANGENOMMEN', fahrer: false, entfernen: false },
    { modus: 'PFLICHT', status: 'ANGENOMMEN', fahrer: true, entfernen: true },
    { modus: 'PFLICHT', status: 'UNTERWEGS', fahrer: true, entfernen: false },
    { modus: 'PFLICHT', status: 'ERLEDIGT', fahrer: true, entfernen: false },
  ];
  station({ gekoppelt: false });
  for (const fall of faelle) {
    const b = bestellung({ status: fall.status, ...(fall.fahrer ? { fahrer: { id: 'f1', name: 'Ali' } } : {}) });
    z.bestellungen.set(b.id, b);
    z.fahrer = { modus: fall.modus, aufBon: false, liste: FAHRER };
    fahrerDialogOeffnen(b);
    const dialog = fahrerDialog();
    assert.equal(dialog.entfernen, fall.entfernen, JSON.stringify(fall));
    assert.equal(dialog.ohneFahrer, false);
    assert.equal(dialog.aktuell, fall.fahrer ? 'f1' : null);
  }
});

test('assigning a driver sends a driver request, marks the order busy and takes the answered order', async () => {
  const b = bestellung({ status: 'ANGENOMMEN', fahrer: { id: 'f1', name: 'Ali' } });
  const s = station({ bestellungen: [b] });
  z.fahrer = { modus: 'OPTIONAL', aufBon: false, liste: FAHRER };
  fahrerDialogOeffnen(b);
  const lauf = fahrerUebernehmen('f2');
  await ruhe();
  const anfrage = s.letzte('fahrer');
  assert.deepEqual(ohneId(anfrage), { typ: 'fahrer', orderId: b.id, fahrerId: 'f2' });
  assert.deepEqual([...z.sendet], [b.id]);
  s.antworten(anfrage, { ok: true, bestellung: { ...b, fahrer: { id: 'f2', name: 'Bea' } } });
  await lauf;
  assert.equal(z.sendet.size, 0);
  assert.equal(fahrerZeile(z.bestellungen.get(b.id)), 'Fahrer: Bea');

  fahrerDialogOeffnen(z.bestellungen.get(b.id));
  const entfernen = fahrerUebernehmen();
  await ruhe();
  assert.equal(s.letzte('fahrer').fahrerId, null, 'removing sends null');
  s.antworten(s.letzte('fahrer'), { ok: true });
  await entfernen;
});

test('every failure of a driver request shows its text for 10 s', async () => {
  const faelle = [
    { name: 'no connection', verbunden: false, text: 'Keine Verbindung zum Server – Fahrer für #55 wurde NICHT gespeichert.' },
    { name: 'refused with a text', antwort: { ok: false, text: 'Fahrer ist nicht im Dienst.' }, text: 'Fahrer ist nicht im Dienst.' },
    { name: 'refused without a text', antwort: { ok: false }, text: 'Fahrer konnte nicht gespeichert werden.' },
    { name: 'no answer', antwort: null, text: 'Keine Bestätigung vom Server für #55 – bitte prüfen.' },
  ];
  for (const fall of faelle) {
    const b = bestellung({ number: 55, status: 'ANGENOMMEN' });
    const s = station({ bestellungen: [b], verbunden: fall.verbunden });
    z.fahrer = { modus: 'OPTIONAL', aufBon: false, liste: FAHRER };
    fahrerDialogOeffnen(b);
    const lauf = fahrerUebernehmen('f1');
    await ruhe();
    if (fall.antwort) s.antworten(s.letzte('fahrer'), fall.antwort);
    else if (fall.antwort === null) await ticken(10000);
    await lauf;
    assert.equal(z.sendet.size, 0, fall.name);
    await meldungFuer(fall.text, 10000);
    await aufraeumen();
  }
});

test('a driver answer that comes first does not lift the guard of a status request still in flight', async () => {
  const b = bestellung({ status: 'ANGENOMMEN' });
  const s = station({ bestellungen: [b] });
  z.fahrer = { modus: 'OPTIONAL', aufBon: false, liste: FAHRER };
  const status = statusSetzen(b, 'ERLEDIGT');
  fahrerDialogOeffnen(b);
  const fahrer = fahrerUebernehmen('f1');
  await ruhe();
  s.antworten(s.letzte('fahrer'), { ok: true });
  await fahrer;
  assert.ok(z.sendet.has(b.id));
  assert.equal(await statusSetzen(b, 'ERLEDIGT'), false);
  assert.equal(s.ws.typen('status').length, 1, 'no second status request');
  s.antworten(s.letzte('status'), { ok: true });
  assert.equal(await status, true);
  assert.equal(z.sendet.size, 0);
});
