// The renderer touches what changed: a card is kept while its order is unchanged, the detail pane
// while its order and controls are, and a change of the connection redraws the header alone.
// The real renderer in a minimal document, behind the real connection and dispatcher.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { station, aufraeumen, ruhe, bestellung } from '../hilfen/station.js';
import { attrappenDokument } from '../hilfen/attrappen-dokument.js';
import { umgebungSetzen } from '../../../ui/station/umgebung.js';
import { hakenSetzen } from '../../../ui/station/haken.js';
import { ansichtZeichnen } from '../../../ui/ansicht/rahmen.js';
import { bestellungWaehlen, neuZeichnen, stationsZustand as z } from '../../../ui/station/zustand.js';

afterEach(aufraeumen);

async function gezeichneteStation(bestellungen) {
  const s = station({ bestellungen });
  const dokument = attrappenDokument();
  umgebungSetzen({ dokument });
  hakenSetzen({ ansichtZeichnen });
  neuZeichnen();
  await ruhe();
  const app = dokument.app;
  return {
    ...s,
    karte: (b) => app.mitKlasse('karte').find((k) => k.textContent.startsWith(`#${b.number} `)),
    teil: (klasse) => app.mitKlasse(klasse)[0],
  };
}

test('a status change rebuilds that order\'s card, and the detail pane only while it shows that order', async () => {
  const [a, b, c] = [1, 2, 3].map(() => bestellung({ status: 'ANGENOMMEN' }));
  const s = await gezeichneteStation([a, b, c]);
  bestellungWaehlen(b.id);
  neuZeichnen();
  await ruhe();
  const vorher = { a: s.karte(a), b: s.karte(b), c: s.karte(c), detail: s.teil('detail'), liste: s.teil('liste') };

  s.empfangen({ typ: 'bestellung.status', bestellung: { ...b, status: 'UNTERWEGS' } });
  await ruhe();
  assert.notEqual(s.karte(b), vorher.b, 'the changed card is new');
  assert.match(s.karte(b).textContent, /Unterwegs/);
  assert.notEqual(s.teil('detail'), vorher.detail, 'the detail pane shows the change');
  assert.equal(s.karte(a), vorher.a);
  assert.equal(s.karte(c), vorher.c);
  assert.equal(s.teil('liste'), vorher.liste);

  const detail = s.teil('detail');
  s.empfangen({ typ: 'bestellung.status', bestellung: { ...a, status: 'UNTERWEGS' } });
  await ruhe();
  assert.notEqual(s.karte(a), vorher.a);
  assert.equal(s.teil('detail'), detail, 'another order\'s change leaves the detail pane');
});

test('a change of the connection redraws the header and leaves list, cards and detail pane', async () => {
  const [a, b] = [1, 2].map(() => bestellung({ status: 'ANGENOMMEN' }));
  const s = await gezeichneteStation([a, b]);
  const vorher = { kopf: s.teil('kopf'), reiter: s.teil('reiter'), a: s.karte(a), b: s.karte(b), detail: s.teil('detail') };
  assert.match(vorher.kopf.textContent, /Verbunden/);

  s.ws.schliessen();
  await ruhe();
  assert.notEqual(s.teil('kopf'), vorher.kopf);
  assert.doesNotMatch(s.teil('kopf').textContent, /Verbunden/);
  for (const [teil, element] of Object.entries({ reiter: s.teil('reiter'), a: s.karte(a), b: s.karte(b), detail: s.teil('detail') })) {
    assert.equal(element, vorher[teil], teil);
  }
});

test('the selection moves over kept cards, and orders the Service sends again unchanged keep theirs', async () => {
  const [a, b] = [1, 2].map(() => bestellung({ status: 'ANGENOMMEN' }));
  const s = await gezeichneteStation([a, b]);
  const vorher = { a: s.karte(a), b: s.karte(b) };
  assert.equal(vorher.a.classList.contains('aktiv') || vorher.b.classList.contains('aktiv'), true);

  bestellungWaehlen(a.id);
  neuZeichnen();
  await ruhe();
  assert.equal(s.karte(a), vorher.a);
  assert.equal(s.karte(b), vorher.b);
  assert.deepEqual([s.karte(a).classList.contains('aktiv'), s.karte(b).classList.contains('aktiv')], [true, false]);

  // A greeting after a reconnect brings every order again, as new objects.
  s.empfangen({ typ: 'hallo', bestellungen: [structuredClone(a), { ...b, status: 'ERLEDIGT' }] });
  await ruhe();
  assert.equal(z.bestellungen.get(a.id) === a, false, 'the held order was replaced');
  assert.equal(s.karte(a), vorher.a, 'an unchanged order keeps its card');
  assert.equal(s.karte(b), undefined, 'a finished order leaves the open tab');
});
