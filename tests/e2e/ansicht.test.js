// The screens inside the real program: pair with the simulated Service, receive a new order and
// accept it, with WebDriver's own (trusted) clicks and keys.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { sitzungStarten } from './hilfen/webdriver.js';
import { perCodeKoppeln, unbelastet } from './hilfen/station.js';
import { dienstStarten } from '../../sim/dienst/index.js';
import { lieferung } from '../screens/hilfen/bestellungen.js';
import { listeBeruhigen } from '../screens/hilfen/liste.js';

const artefakte = process.env.KELLVIO_ARTEFAKTE ?? path.resolve('tests/artefakte');

async function bildSichern(sitzung, name) {
  mkdirSync(artefakte, { recursive: true });
  writeFileSync(path.join(artefakte, `${name}.png`), await sitzung.bildschirmfoto());
}

/** The program, paired with `dienst` through the screens; both end with the test. */
async function gekoppelt(t, dienst) {
  const sitzung = await sitzungStarten();
  t.after(async () => {
    await unbelastet(sitzung).catch(() => {});
    await sitzung.beenden();
    await dienst.close();
  });
  await unbelastet(sitzung);
  await perCodeKoppeln(sitzung, dienst);
  return sitzung;
}

test('im Programm: koppeln, neue Bestellung kommt, mit 45 Minuten annehmen', { timeout: 120000 }, async (t) => {
  const dienst = await dienstStarten();
  const sitzung = await gekoppelt(t, dienst);
  assert.equal(await sitzung.textVon('header.kopf h1'), 'Pizzeria Bella Napoli');
  assert.equal(await sitzung.skript('return localStorage.getItem("geheim:geraeteschluessel")'), null,
    'im Programm liegt der Schlüssel im Schlüsselbund, nicht im lokalen Speicher');
  assert.equal(typeof (await sitzung.hostBefehl('geheimnis_lesen', { name: 'geraeteschluessel' })).wert, 'string');

  const b = dienst.bestellungSenden(lieferung());
  await sitzung.element('.popup.hinweisfenster');
  assert.match(await sitzung.textVon('.hinweis-kopf'), new RegExp(`#${b.number}`));
  await bildSichern(sitzung, 'programm-hinweisfenster');

  const schnellwahl = await sitzung.skript(
    'return [...document.querySelectorAll(".hinweis-kasten .schnellwahl button")].findIndex((k) => k.textContent === "45 Min.") + 1');
  await sitzung.klicken(`.hinweis-kasten .schnellwahl button:nth-child(${schnellwahl})`);
  const anfrage = dienst.warteAufNachricht((n) => n.typ === 'status' && n.orderId === b.id, { zeit: 15000 });
  assert.equal(await sitzung.textVon('.hinweis-kasten .knopf-gruen'), '✓ ANNEHMEN · Lieferung in 45 Min.');
  await sitzung.klicken('.hinweis-kasten .knopf-gruen');
  const gesendet = await anfrage;
  assert.equal(gesendet.status, 'ANGENOMMEN');
  assert.equal(gesendet.minuten, 45);

  await sitzung.warten(async () => (await sitzung.skript('return document.querySelector(".popup") == null')) || undefined,
    { was: 'das Ende des Hinweisfensters' });
  await sitzung.warten(async () => (await sitzung.textVon('.detail .abzeichen')) === 'In Arbeit' || undefined,
    { was: '„In Arbeit“' });
  await bildSichern(sitzung, 'programm-angenommen');
});

test('im Programm: 45 erledigte Bestellungen, ans Ende gescrollt – die getippte letzte Karte bleibt im Blick', { timeout: 120000 }, async (t) => {
  const dienst = await dienstStarten();
  for (let i = 0; i < 45; i++) {
    const b = lieferung({ status: 'ERLEDIGT', createdAt: new Date(Date.now() - (200 - i) * 60000).toISOString() });
    dienst.bestellungen.set(b.id, b);
  }
  const sitzung = await gekoppelt(t, dienst);
  await sitzung.warten(async () => (await sitzung.textVon('.reiter button:nth-child(4)')) === 'Fertig (45)' || undefined,
    { was: '„Fertig (45)“' });
  await sitzung.klicken('.reiter button:nth-child(4)');
  await sitzung.element('.liste .karte:nth-of-type(45)');
  const beruhigen = (ansEnde) =>
    sitzung.skriptAsync(`(${listeBeruhigen})(document.querySelector('.liste'), ${ansEnde}).then(arguments[0]);`);
  const unten = await beruhigen(true);
  assert.ok(unten > 2000, `a long list (${unten} px scrolled)`);

  const nummer = /#\d+/.exec(await sitzung.textVon('.liste .karte:last-child'))[0];
  await sitzung.skript('document.querySelectorAll(".liste .karte").forEach((k) => { k.dataset.vorher = ""; }); return null;');
  await sitzung.klicken('.liste .karte:last-child');
  await sitzung.warten(async () => (await sitzung.textVon('.detail'))?.includes(nummer) || undefined, { was: nummer });
  const oben = await beruhigen(false);
  const nachher = await sitzung.skript(`
    const liste = document.querySelector('.liste');
    const karte = liste.querySelector('.karte:last-child').getBoundingClientRect();
    const sicht = liste.getBoundingClientRect();
    return {
      imBlick: karte.top >= sicht.top && karte.bottom <= sicht.bottom,
      neuGebaut: [...liste.querySelectorAll('.karte')].filter((k) => k.dataset.vorher === undefined).length,
    };`);
  assert.equal(oben, unten, 'the list stays where it was');
  assert.deepEqual(nachher, { imBlick: true, neuGebaut: 0 });
});
