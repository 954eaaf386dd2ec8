// What staff at a counter need from the screens' sizes: the key texts in their sizes and fonts
// (one table, so a rule that outranks another is caught), touch targets a finger can hit, text
// that can be read from a step away, and tabs on one line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { bildSichern, stationOeffnen, umgebungStarten, warteAufText } from './hilfen/browser.js';
import { inMinuten, lieferung } from './hilfen/bestellungen.js';

let u;
before(async () => {
  u = await umgebungStarten();
});
after(() => u?.beenden());

const MIN_ZIEL_PX = 44;
const MIN_LESBAR_PX = 16;

/** Computed values of the first element matching each selector: [selector, property, check]. */
async function stilePruefen(seite, tabelle) {
  for (const [auswahl, eigenschaft, erwartet] of tabelle) {
    const wert = await seite.locator(auswahl).first().evaluate((e, p) => getComputedStyle(e)[p], eigenschaft);
    if (erwartet instanceof RegExp) assert.match(wert, erwartet, `${auswahl} ${eigenschaft}`);
    else if (typeof erwartet === 'function') assert.ok(erwartet(wert), `${auswahl} ${eigenschaft}: ${wert}`);
    else assert.equal(wert, erwartet, `${auswahl} ${eigenschaft}`);
  }
}

const mindestens = (px) => (wert) => parseFloat(wert) >= px;

/** Visible controls a finger must hit that are lower than 44 px, as "text: height". */
function zuKleineZiele(seite) {
  return seite.evaluate((grenze) => [...document.querySelectorAll('button, summary, select, input, a[href]')]
    .filter((e) => e.getClientRects().length > 0)
    .map((e) => [e.textContent.trim() || e.getAttribute('aria-label') || e.name || e.tagName, e.getBoundingClientRect().height])
    .filter(([, hoehe]) => hoehe < grenze)
    .map(([text, hoehe]) => `${text}: ${hoehe}`), MIN_ZIEL_PX);
}

test('Kopplungsbildschirm: Code in großen Monospace-Ziffern, jedes Bedienelement mindestens 44 px hoch', async (t) => {
  const { seite, fehler } = await stationOeffnen(u, t);
  await seite.getByText('Erweitert: Server-Adresse').click();
  await stilePruefen(seite, [
    ['body', 'fontSize', '19px'],
    ['.box h1', 'fontSize', '26px'],
    ['.code-eingabe', 'fontSize', '36px'],
    ['.code-eingabe', 'fontFamily', /monospace/],
    ['.code-eingabe', 'textAlign', 'center'],
  ]);
  assert.deepEqual(await zuKleineZiele(seite), []);
  assert.deepEqual(fehler, []);
});

test('Bestellansicht bei 1280 px: lesbare Karten und Abzeichen, Reiter auf einer Zeile, Ziele ab 44 px', async (t) => {
  const offen = Array.from({ length: 75 }, (_, i) =>
    lieferung({ status: 'ANGENOMMEN', createdAt: inMinuten(i - 200), estimatedReadyAt: inMinuten(30) }));
  const { seite, fehler } = await stationOeffnen(u, t, { gekoppelt: true, breite: 1280, hoehe: 800, bestellungen: offen });
  await warteAufText(seite, '.reiter', 'Angenommen (75)');
  await stilePruefen(seite, [
    ['.karte .nummer', 'fontSize', '20px'],
    ['.karte .meta', 'fontSize', mindestens(MIN_LESBAR_PX)],
    ['.karte .abzeichen', 'fontSize', mindestens(MIN_LESBAR_PX)],
    ['.detail .abzeichen', 'fontSize', mindestens(MIN_LESBAR_PX)],
    ['.reiter button', 'fontSize', mindestens(MIN_LESBAR_PX)],
    ['.detail .gross', 'fontSize', '28px'],
    ['.detail .zahlung', 'fontSize', '22px'],
  ]);
  const zeilen = await seite.locator('.reiter button').evaluateAll((knoepfe) => knoepfe.map((k) => {
    const bereich = document.createRange();
    bereich.selectNodeContents(k);
    return [k.textContent, new Set([...bereich.getClientRects()].map((r) => Math.round(r.top))).size];
  }));
  assert.deepEqual(zeilen, [['Offen (75)', 1], ['Neu (0)', 1], ['Angenommen (75)', 1], ['Fertig (0)', 1]]);
  const abgeschnitten = await seite.locator('.reiter button').evaluateAll((knoepfe) =>
    knoepfe.filter((k) => k.scrollWidth > k.clientWidth).map((k) => k.textContent));
  assert.deepEqual(abgeschnitten, [], 'no tab text runs out of its button');
  await bildSichern(seite, 'lesbarkeit-1280');
  assert.deepEqual(await zuKleineZiele(seite), []);
  assert.deepEqual(fehler, []);
});
