// The real print path end to end: queue → receipt → patch → Base64 → host
// command → raw TCP → sim/drucker, on loopback with real sockets and timers.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { druckerStarten } from '../../../sim/drucker/index.js';
import { dokumentLesen } from '../../../sim/drucker/lesen.js';
import { bonsEinreihen, warteschlangeEintraege, warteschlangeZuruecksetzen } from '../../../ui/druck/warteschlange.js';
import { druckerPruefen } from '../../../ui/druck/pruefung.js';
import { druckdatenAnpassen } from '../../../ui/druck/senden.js';
import { bonErstellen } from '../../../ui/bon/thekenbon.js';
import { stationsZustand, zustandZuruecksetzen } from '../../../ui/station/zustand.js';
import { FalscheBruecke } from '../hilfen/host.js';
import { testUmgebung } from '../hilfen/umgebung.js';
import { lieferung } from '../bon/beispiel.js';
import { netzBefehle } from './netzhost.js';

const drucker = await druckerStarten();
after(async () => {
  warteschlangeZuruecksetzen();
  await drucker.close();
});

function aufbauen() {
  const bruecke = new FalscheBruecke(netzBefehle);
  const u = testUmgebung({
    bruecke,
    speicher: {
      drucker: JSON.stringify({ address: drucker.adresse, name: 'Netzwerkdrucker 127.0.0.1' }),
      druckoptionen: JSON.stringify({ kassenlade: true }),
    },
  });
  zustandZuruecksetzen();
  warteschlangeZuruecksetzen();
  return u;
}

const EINSTELLUNGEN = { printsEnabled: true, copies: 2, paperWidth: 80, mapsQr: true, kitchenFooter: true };

test('an accepted order reaches the network printer as the exact patched receipt, once per copy', async () => {
  aufbauen();
  const b = lieferung({ customerName: 'Zoë Ümit', note: 'Grüße – „bitte“ klingeln 🔔' });
  await bonsEinreihen(b, 'Pizzeria Süd', EINSTELLUNGEN);
  const auftraege = await drucker.warteAufAuftraege(2);
  const erwartet = Array.from(druckdatenAnpassen(bonErstellen(b, 'Pizzeria Süd', EINSTELLUNGEN)));
  assert.deepEqual(auftraege.map((a) => Array.from(a.bytes)), [erwartet, erwartet]);
  assert.equal(warteschlangeEintraege().length, 0);

  const teile = dokumentLesen(auftraege[0].bytes);
  const texte = teile.filter((t) => t.art === 'zeile').map((t) => t.text);
  assert.ok(texte.includes('ZOË ÜMIT'));
  assert.ok(texte.includes('Anmerkung Kunde: Grüße - "bitte" klingeln'));
  assert.deepEqual(teile.filter((t) => t.art !== 'zeile' && t.art !== 'befehl').map((t) => t.art),
    ['init', 'codepage', 'qr', 'kassenlade', 'schnitt']);
  assert.match(drucker.text(0), /\[QR-Code: https:\/\/www\.google\.com\/maps\/dir\/\?api=1&destination=Hauptstra%C3%9Fe/);
});

test('a printer out of paper keeps the receipt queued; when it is back the check prints it', async () => {
  aufbauen();
  const vorher = drucker.auftraege.length;
  const verworfenVorher = drucker.verworfen.length;
  await drucker.setzeZustand('papier-leer');
  await bonsEinreihen(lieferung({ id: 'p', number: 77 }), 'Pizzeria', { ...EINSTELLUNGEN, copies: 1 });
  assert.equal(warteschlangeEintraege()[0].fehler, 'Drucker: Papier ist leer.');
  await druckerPruefen();
  assert.equal(stationsZustand.druckerProblem, 'Drucker: Papier ist leer.');
  assert.deepEqual([drucker.auftraege.length, drucker.verworfen.length], [vorher, verworfenVorher],
    'nothing was sent to a printer without paper');

  await drucker.setzeZustand('bereit');
  await druckerPruefen();
  assert.equal(stationsZustand.druckerProblem, null);
  const auftraege = await drucker.warteAufAuftraege(vorher + 1);
  assert.ok(dokumentLesen(auftraege[vorher].bytes).some((t) => t.text === 'Bestellung #77'));
  while (warteschlangeEintraege().length > 0) await new Promise((fertig) => setImmediate(fertig));
});

test('a printer refusing connections leaves the host message on the entry', async () => {
  aufbauen();
  await drucker.setzeZustand('verweigert');
  try {
    await bonsEinreihen(lieferung({ id: 'v' }), 'Pizzeria', { ...EINSTELLUNGEN, copies: 1 });
    assert.equal(warteschlangeEintraege()[0].fehler,
      `Drucker 127.0.0.1:${drucker.port} nicht erreichbar – eingeschaltet und im Netzwerk?`);
  } finally {
    warteschlangeZuruecksetzen();
    await drucker.setzeZustand('bereit');
  }
});
