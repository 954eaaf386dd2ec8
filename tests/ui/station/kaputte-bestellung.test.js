// One order outside the Service's contract must not freeze the station: the connection, its
// reconnects and the actions go on, the order is kept without its unusable entries, and a view
// that cannot be built leaves a trace instead of reaching whoever asked for the render.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { station, aufraeumen, ticken, ruhe, bestellung } from '../hilfen/station.js';
import { FalscherWebSocket as WS } from '../hilfen/websocket.js';
import { stationsZustand as z } from '../../../ui/station/zustand.js';
import { hakenSetzen } from '../../../ui/station/haken.js';
import { nachlassListe, ordnungListe } from '../../../ui/station/bestellung.js';
import { bestellungAnnehmen } from '../../../ui/aktionen/aktionen.js';

afterEach(aufraeumen);

function liste(wert) {
  return Array.isArray(wert) ? wert : [];
}

/** Reads the state the way the screens do, property by property. */
function wieDieAnsicht(zustand) {
  for (const b of zustand.bestellungen.values()) {
    for (const a of liste(b.items)) {
      void a.name;
      for (const o of liste(a.options)) void o.name;
    }
    for (const n of nachlassListe(b)) void n.text;
  }
  for (const f of liste(zustand.fahrer.liste)) void f.name;
}

const FAELLE = [
  ['an item that is null', { items: [null, { name: 'Cola', quantity: 1, options: [] }] }, (b) => b.items.length === 1],
  ['a discount that is null', { nachlass: [null, { text: 'Gutschein', cents: 100 }] }, (b) => b.nachlass.length === 1],
  ['an option that is a number', { items: [{ name: 'Pizza', quantity: 1, options: [7, { name: 'Käse' }] }] },
    (b) => b.items[0].options.length === 1],
];

for (const [name, mehr, bereinigt] of FAELLE) {
  test(`an order with ${name} is kept without it, acknowledged, and the connection still reconnects`, async () => {
    const s = station();
    hakenSetzen({ ansichtZeichnen: wieDieAnsicht });
    const b = bestellung(mehr);
    s.empfangen({ typ: 'bestellung', bestellung: b });
    await ruhe();
    assert.ok(bereinigt(z.bestellungen.get(b.id)), 'the unusable entry is gone');
    assert.deepEqual(s.ws.typen('empfangen').map((n) => n.orderId), [b.id]);
    assert.ok(s.konsole.texte('warn').some((t) => t.includes(`#${b.number}`) && t.includes('verworfen')));
    assert.deepEqual(s.konsole.texte('error'), []);

    s.ws.schliessen();
    await ticken(1000);
    assert.equal(WS.alle.length, 2, 'a new connection attempt');
    assert.equal(z.verbindungszustand, 'verbinde');
  });
}

test('a driver list with entries that are not objects keeps only the drivers', async () => {
  const s = station();
  hakenSetzen({ ansichtZeichnen: wieDieAnsicht });
  s.empfangen({ typ: 'fahrer', fahrer: { modus: 'OPTIONAL', liste: [null, 'Tom', { id: 'f1', name: 'Ali' }] } });
  await ruhe();
  assert.deepEqual(z.fahrer.liste, [{ id: 'f1', name: 'Ali' }]);
  assert.ok(s.konsole.texte('warn').some((t) => t.includes('Fahrer') && t.includes('verworfen')));
  assert.deepEqual(s.konsole.texte('error'), []);
});

test('a view that fails to build never reaches the caller: reconnects and acceptances go on, logged once per cause', async () => {
  const s = station({ bestellungen: [] });
  let versuche = 0;
  hakenSetzen({ ansichtZeichnen: () => {
    versuche += 1;
    throw new TypeError('kaputt');
  } });
  const b = bestellung({ number: 31 });
  s.empfangen({ typ: 'bestellung', bestellung: b });
  await ruhe();
  const annehmen = bestellungAnnehmen(b);
  await ruhe();
  s.antworten(s.letzte('status'), { ok: true, bestellung: { ...b, status: 'ANGENOMMEN' } });
  await annehmen;
  await ruhe();
  assert.equal(s.gedruckt().length, 1, 'the accepted order is printed');

  s.ws.schliessen();
  await ticken(1000);
  assert.equal(WS.alle.length, 2, 'the connection tries again');
  assert.ok(versuche > 3, 'every render tried again');
  assert.equal(s.konsole.texte('error').filter((t) => t.startsWith('Anzeige fehlgeschlagen')).length, 1);
});

test('a field named like an inherited conversion cannot break sorting, alarm or view', async () => {
  const s = station({ bestellungen: [] });
  hakenSetzen({ ansichtZeichnen: (zustand) => [...zustand.bestellungen.values()].sort(ordnungListe).map(String) });
  const heil = bestellung();
  const b = bestellung({ createdAt: { toString: 1 }, customerName: { valueOf: 'x', toString: 'y' } });
  s.empfangen(JSON.stringify({ typ: 'bestellung', bestellung: b }));
  s.empfangen({ typ: 'bestellung', bestellung: heil });
  await ruhe();
  assert.deepEqual(s.konsole.texte('error'), []);
  assert.deepEqual(s.ws.typen('empfangen').map((n) => n.orderId), [b.id, heil.id]);
  assert.deepEqual(z.bestellungen.get(b.id).createdAt, {});
  assert.equal(s.befehle('alarm_starten').length, 1);
});
