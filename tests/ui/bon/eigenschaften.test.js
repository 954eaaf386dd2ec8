// Property test: whatever text the Service sends, every printed line fits its
// paper width and every text byte is a printable code page 858 byte. Seeded;
// set KELLVIO_SEED to replay a failure.

import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { bonErstellen, fahrerAufBonSetzen } from '../../../ui/bon/thekenbon.js';
import { kuechenbonErstellen } from '../../../ui/bon/kuechenbon.js';
import { fahrerAbrechnungErstellen } from '../../../ui/bon/abrechnung.js';
import { testdruckErstellen } from '../../../ui/bon/testdruck.js';
import { codepageZeichen } from '../../../ui/bon/zeichensatz.js';
import { dokumentLesen } from '../../../sim/drucker/lesen.js';
import { testUmgebung } from '../hilfen/umgebung.js';
import { zufallsquelle } from '../../../sim/zufall.js';

const SAAT = Number(process.env.KELLVIO_SEED ?? 20250305);
const DURCHLAEUFE = 400;

before(() => testUmgebung());

const BEREICHE = [
  [0x20, 0x7e], [0x00, 0x1f], [0x7f, 0xff], [0x100, 0x24f], [0x300, 0x36f], [0x370, 0x3ff], [0x400, 0x4ff],
  [0x590, 0x6ff], [0x2000, 0x206f], [0x20a0, 0x20cf], [0x2100, 0x2bff], [0x3000, 0x30ff], [0x4e00, 0x4eff],
  [0xac00, 0xacff], [0xd800, 0xdfff], [0xfe00, 0xfe0f], [0xff00, 0xffef], [0x1f300, 0x1faff], [0xe0000, 0xe007f],
];

function zufallstext(z, maxLaenge = 40) {
  const art = z.ganz(0, 9);
  if (art === 0) return '';
  if (art === 1) return 'x'.repeat(z.ganz(30, 120)); // one very long word
  if (art === 2) return 'Straßen-Café-Grüße-'.repeat(z.ganz(2, 8));
  let text = '';
  const laenge = z.ganz(1, maxLaenge);
  for (let i = 0; i < laenge; i += 1) {
    if (z.zahl() < 0.15) { text += z.eins([' ', '  ', '\t', '\n', '\u00a0', '\u2009', '\u202f', '-']); continue; }
    const [von, bis] = z.eins(BEREICHE);
    text += String.fromCodePoint(z.ganz(von, bis));
  }
  return text;
}

function zufallsbetrag(z) {
  return z.eins([0, 0, z.ganz(-5000, 5000), z.ganz(0, 10_000_000)]);
}

function zufallsartikel(z) {
  return {
    name: zufallstext(z), quantity: z.eins([1, 2, z.ganz(1, 999)]), totalCents: zufallsbetrag(z),
    sizeName: z.eins([undefined, zufallstext(z, 10)]), note: z.eins([undefined, zufallstext(z, 80)]),
    minAge: z.eins([undefined, 0, 16, z.ganz(1, 120)]), ageRestricted: z.zahl() < 0.2, notHandedOver: z.zahl() < 0.1,
    allergens: z.eins([undefined, [], ['A', 'G'], [zufallstext(z, 5), zufallstext(z, 5)]]),
    additives: z.eins([undefined, ['1', '2'], [zufallstext(z, 8)]]),
    options: Array.from({ length: z.ganz(0, 4) }, () => ({
      name: z.eins([zufallstext(z), `${z.ganz(1, 99)}x ${zufallstext(z, 20)}`]),
      priceCents: z.eins([undefined, 0, z.ganz(-500, 50_000)]),
    })),
  };
}

function zufallsbestellung(z) {
  const vorfuehrung = z.eins([undefined, undefined, zufallstext(z, 30)]);
  return {
    id: `id-${z.ganz(1, 1e6)}`, number: z.eins([z.ganz(1, 99999), zufallstext(z, 20)]), status: 'ANGENOMMEN',
    type: z.eins(['LIEFERUNG', 'ABHOLUNG', 'ANDERS']),
    createdAt: z.eins(['2025-03-05T17:02:00Z', zufallstext(z, 10), '+275760-09-13T00:00:00Z']),
    estimatedReadyAt: z.eins([undefined, '2025-03-05T18:00:00+01:00']), requestedAt: z.eins([undefined, '2025-03-05T19:00:00Z']),
    customerName: zufallstext(z), customerPhone: zufallstext(z, 60), street: zufallstext(z), houseNumber: zufallstext(z, 8),
    zip: zufallstext(z, 8), city: zufallstext(z), floorBell: z.eins([undefined, zufallstext(z, 60)]),
    note: z.eins([undefined, zufallstext(z, 200), vorfuehrung ? `VORFÜHRUNG · ${vorfuehrung} – ${zufallstext(z)}` : 'x']),
    items: Array.from({ length: z.ganz(0, 6) }, () => zufallsartikel(z)),
    nachlass: z.eins([undefined, [{ text: zufallstext(z), cents: zufallsbetrag(z) }]]),
    discountCents: zufallsbetrag(z), voucherCode: zufallstext(z, 20),
    depositCents: zufallsbetrag(z), deliveryFeeCents: zufallsbetrag(z), totalCents: zufallsbetrag(z),
    paymentStatus: z.eins([undefined, 'BEZAHLT', 'ERSTATTET', zufallstext(z, 5)]),
    paymentMethod: z.eins([undefined, 'ONLINE', 'BAR', 'VOR_ORT', 'KARTE']),
    paymentLabel: z.eins([undefined, zufallstext(z, 60)]),
    ageCheck: z.zahl() < 0.4, minAge: z.eins([undefined, 0, 16, 18, z.ganz(1, 999)]), ageFailedCents: zufallsbetrag(z),
    vorfuehrung,
    fahrer: z.eins([undefined, { id: 'f', name: zufallstext(z), kuerzel: z.eins([undefined, zufallstext(z, 6)]) }]),
    fahrerLink: z.eins([undefined, `https://t.example/${zufallstext(z, 30)}`]),
  };
}

const druckbar = (b) => (b >= 0x20 && b <= 0x7e) || codepageZeichen.has(b);

function pruefen(bytes, breite, was) {
  for (const teil of dokumentLesen(bytes)) {
    assert.notEqual(teil.art, 'befehl', `${was}: unexpected command ${JSON.stringify(teil)}`);
    if (teil.art !== 'zeile') continue;
    const platz = Math.floor(breite / teil.stil.breitFaktor);
    assert.ok(teil.bytes.length <= platz, `${was}: line of ${teil.bytes.length} > ${platz}: ${JSON.stringify(teil.text)}`);
    assert.ok(teil.bytes.every(druckbar), `${was}: unprintable byte in ${JSON.stringify(teil.text)}`);
  }
}

test(`random orders and texts print only printable bytes within the width (seed ${SAAT})`, () => {
  const z = zufallsquelle(SAAT);
  for (let lauf = 0; lauf < DURCHLAEUFE; lauf += 1) {
    const b = zufallsbestellung(z);
    const papierbreite = z.eins([58, 80]);
    const breite = papierbreite === 58 ? 32 : 48;
    const einstellungen = { paperWidth: papierbreite, mapsQr: z.zahl() < 0.5, kitchenFooter: z.zahl() < 0.5 };
    fahrerAufBonSetzen(z.zahl() < 0.7);
    const was = `seed ${SAAT}, run ${lauf}`;
    pruefen(bonErstellen(b, zufallstext(z, 80), einstellungen), breite, `${was}, counter receipt`);
    pruefen(kuechenbonErstellen(b, einstellungen), breite, `${was}, kitchen ticket`);
    const zeilen = Array.from({ length: z.ganz(0, 3) }, () => ({
      name: zufallstext(z), lieferungen: z.ganz(0, 500), summeCents: zufallsbetrag(z), barCents: zufallsbetrag(z),
      karteCents: zufallsbetrag(z), onlineCents: zufallsbetrag(z), nummern: Array.from({ length: z.ganz(0, 30) }, () => z.ganz(1, 1e5)),
    }));
    pruefen(fahrerAbrechnungErstellen(zufallstext(z), z.eins(['2025-03-05', zufallstext(z, 30)]), zeilen, papierbreite),
      breite, `${was}, settlement`);
    pruefen(testdruckErstellen(zufallstext(z, 80), papierbreite, z.zahl() < 0.5), breite, `${was}, test print`);
  }
});
