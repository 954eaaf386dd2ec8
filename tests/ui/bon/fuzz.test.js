// Fuzzer: orders of any JSON shape (every field any type, huge texts, every Unicode plane, lone
// surrogates, right-to-left and emoji, 10,000-character notes) go through the store's clean-up and
// the receipt builders. Nothing may throw, every line fits its width, and the only commands on
// paper are the builder's own: a note must never open the drawer or cut the paper.
// Seeded; KELLVIO_SEED replays a failure.

import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { bonErstellen } from '../../../ui/bon/thekenbon.js';
import { kuechenbonErstellen } from '../../../ui/bon/kuechenbon.js';
import { bestellungBereinigen } from '../../../ui/station/bestellung.js';
import { codepageZeichen } from '../../../ui/bon/zeichensatz.js';
import { dokumentLesen } from '../../../sim/drucker/lesen.js';
import { testUmgebung } from '../hilfen/umgebung.js';
import { zufallsquelle } from '../../../sim/zufall.js';

const SAAT = Number(process.env.KELLVIO_SEED ?? 1812);
const DURCHLAEUFE = 300;

before(() => testUmgebung());

// Every plane, with the ranges that break naive text handling drawn more often.
const STUECKE = [
  () => '\u202e\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627\u202c', // right-to-left with overrides
  () => '\ud83d\udc68\u200d\ud83d\udc69\u200d\ud83d\udc67\ufe0f\ud83c\udf55', // emoji with joiners
  () => '\ud800', () => '\udfff', () => 'a\udc00b', // lone surrogates
  () => '\x1b\x70\x00\x19\xfa', () => '\x1dV\x00', () => '\x10\x04\x01', () => '\x1b@', // drawer, cut, status, init
  () => '\r\n\t\f\v\0\x07\x08\x7f\x85\u2028\u2029',
  () => '<script>alert(1)</script>',
];

function zufallstext(z, hoechstens = 60) {
  if (z.chance(0.03)) return 'W'.repeat(10_000);
  if (z.chance(0.03)) return 'Sehr lange Anmerkung ohne Ende '.repeat(330);
  let text = '';
  const laenge = z.ganz(0, hoechstens);
  for (let i = 0; i < laenge; i += 1) {
    if (z.chance(0.1)) { text += z.eins(STUECKE)(); continue; }
    const ebene = z.ganz(0, 16);
    text += String.fromCodePoint(ebene === 0 ? z.ganz(0, 0xd7ff) : z.ganz(ebene * 0x10000, ebene * 0x10000 + 0xffff));
  }
  return text;
}

// Any JSON value, with nesting bounded so that String() of it stays cheap.
function jsonWert(z, tiefe = 0) {
  switch (z.ganz(0, tiefe > 2 ? 5 : 7)) {
    case 0: return null;
    case 1: return z.chance(0.5);
    case 2: return z.eins([0, -1, 1e308, -1e308, 2 ** 53 + 1, 0.1, -0]);
    case 3: case 4: case 5: return zufallstext(z);
    case 6: return Array.from({ length: z.ganz(0, 4) }, () => jsonWert(z, tiefe + 1));
    default: return Object.fromEntries(Array.from({ length: z.ganz(0, 4) }, () => [zufallstext(z, 6), jsonWert(z, tiefe + 1)]));
  }
}

const FELDER = ['number', 'type', 'createdAt', 'estimatedReadyAt', 'requestedAt', 'customerName', 'customerPhone',
  'street', 'houseNumber', 'zip', 'city', 'floorBell', 'note', 'nachlass', 'discountCents', 'voucherCode',
  'depositCents', 'deliveryFeeCents', 'totalCents', 'paymentStatus', 'paymentMethod', 'paymentLabel', 'ageCheck',
  'minAge', 'ageFailedCents', 'vorfuehrung', 'fahrer', 'fahrerLink', 'companyName'];
const ARTIKELFELDER = ['name', 'quantity', 'totalCents', 'sizeName', 'note', 'minAge', 'ageRestricted',
  'notHandedOver', 'allergens', 'additives', 'options'];

function feldwert(z, gut) {
  return z.chance(0.5) ? gut() : jsonWert(z);
}

function zufallsartikel(z) {
  if (z.chance(0.05)) return jsonWert(z);
  const a = Object.fromEntries(ARTIKELFELDER.map((f) => [f, feldwert(z, () => zufallstext(z))]));
  a.options = feldwert(z, () => Array.from({ length: z.ganz(0, 3) },
    () => (z.chance(0.1) ? jsonWert(z) : { name: feldwert(z, () => zufallstext(z)), priceCents: jsonWert(z) })));
  return a;
}

function zufallsbestellung(z) {
  const b = Object.fromEntries(FELDER.map((f) => [f, feldwert(z, () => zufallstext(z))]));
  b.id = `f-${z.ganz(1, 1e9)}`;
  // Half the orders carry a number as the Service sends it, so that it can be looked for on paper.
  b.number = feldwert(z, () => z.ganz(1, 99999));
  b.status = 'ANGENOMMEN';
  b.items = feldwert(z, () => Array.from({ length: z.ganz(0, 5) }, () => zufallsartikel(z)));
  return bestellungBereinigen(b).bestellung;
}

const druckbar = (byte) => (byte >= 0x20 && byte <= 0x7e) || codepageZeichen.has(byte);

function pruefen(bytes, breite, was, nummer) {
  const teile = dokumentLesen(bytes);
  for (const teil of teile) {
    assert.ok(['zeile', 'init', 'codepage', 'schnitt', 'qr'].includes(teil.art), `${was}: command on paper ${JSON.stringify(teil)}`);
    if (teil.art !== 'zeile') continue;
    const platz = Math.floor(breite / teil.stil.breitFaktor);
    assert.ok(teil.bytes.length <= platz, `${was}: line of ${teil.bytes.length} > ${platz}: ${JSON.stringify(teil.text)}`);
    assert.ok(teil.bytes.every(druckbar), `${was}: unprintable byte in ${JSON.stringify(teil.text)}`);
  }
  const zaehlen = (art) => teile.filter((t) => t.art === art).length;
  assert.deepEqual([zaehlen('init'), zaehlen('schnitt')], [1, 1], `${was}: one start, one cut`);
  // Whatever else the order holds, staff must find it by its number (any of up to six digits fits a line).
  if (Number.isInteger(nummer) && nummer > 0 && nummer < 1e6) {
    assert.ok(teile.some((t) => t.art === 'zeile' && t.text.includes(`#${nummer}`)), `${was}: number #${nummer} not printed`);
  }
}

test(`orders of any shape print only their text, within the width (seed ${SAAT})`, () => {
  const z = zufallsquelle(SAAT);
  const ende = Date.now() + 60_000;
  for (let lauf = 0; lauf < DURCHLAEUFE && Date.now() < ende; lauf += 1) {
    const b = zufallsbestellung(z);
    const papierbreite = z.eins([58, 80]);
    const breite = papierbreite === 58 ? 32 : 48;
    const einstellungen = { paperWidth: papierbreite, mapsQr: z.chance(0.5), kitchenFooter: z.chance(0.5) };
    const was = `seed ${SAAT}, run ${lauf}`;
    pruefen(bonErstellen(b, zufallstext(z), einstellungen), breite, `${was}, counter receipt`, b.number);
    pruefen(kuechenbonErstellen(b, einstellungen), breite, `${was}, kitchen ticket`, b.number);
  }
});
