import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  Kassierhinweis,
  Zahlungsstand,
  altersMarke,
  altersgrenze,
  anmerkungOhneVorfuehrung,
  bestellungGueltig,
  betragText,
  datumZeitBerlin,
  nachlassListe,
  optionsName,
  ordnungErinnerung,
  ordnungListe,
  ordnungNeue,
  statusText,
  statusTexte,
  uhrzeitBerlin,
  uhrzeitLokal,
  zuKassierenCents,
} from '../../../ui/station/bestellung.js';

test('betragText writes cents as euros with a comma and no thousands separator', () => {
  const faelle = [
    [1250, '12,50 €'],
    [5, '0,05 €'],
    [123456, '1234,56 €'],
    [-150, '-1,50 €'],
    [100000, '1000,00 €'],
    [0, '0,00 €'],
    [-5, '-0,05 €'],
    [undefined, '0,00 €'],
    [null, '0,00 €'],
    [Number.NaN, '0,00 €'],
  ];
  for (const [cents, text] of faelle) assert.equal(betragText(cents), text, `betragText(${cents})`);
});

test('paper times are in Berlin whatever the PC zone, across both DST changes', () => {
  const faelle = [
    ['2025-01-05T08:05:00Z', '09:05', '5.1.2025  09:05'],
    ['2025-07-14T22:30:00Z', '00:30', '15.7.2025  00:30'],
    ['2025-03-30T00:59:00Z', '01:59', '30.3.2025  01:59'],
    ['2025-03-30T01:00:00Z', '03:00', '30.3.2025  03:00'],
    ['2025-10-26T00:30:00Z', '02:30', '26.10.2025  02:30'],
    ['2025-10-26T01:30:00Z', '02:30', '26.10.2025  02:30'],
    ['2025-12-31T23:00:00+00:00', '00:00', '1.1.2026  00:00'],
  ];
  for (const [iso, uhr, datum] of faelle) {
    assert.equal(uhrzeitBerlin(iso), uhr, iso);
    assert.equal(datumZeitBerlin(iso), datum, iso);
  }
  for (const kaputt of [undefined, null, '', 'gestern']) {
    assert.equal(uhrzeitBerlin(kaputt), '');
    assert.equal(datumZeitBerlin(kaputt), '');
  }
});

test('screen times follow the PC time zone', () => {
  const vorher = process.env.TZ;
  try {
    process.env.TZ = 'America/New_York';
    assert.equal(uhrzeitLokal('2025-01-05T08:05:00Z'), '03:05');
    process.env.TZ = 'UTC';
    assert.equal(uhrzeitLokal('2025-01-05T08:05:00Z'), '08:05');
    assert.equal(uhrzeitLokal('kaputt'), '');
  } finally {
    if (vorher === undefined) delete process.env.TZ;
    else process.env.TZ = vorher;
  }
});

test('nachlassListe prefers the list, else one voucher line, else nothing', () => {
  const faelle = [
    [{ discountCents: 300 }, [{ text: 'Gutschein', cents: 300 }]],
    [{ discountCents: 300, nachlass: [] }, []],
    [{ discountCents: 300, nachlass: null, voucherCode: ' SOMMER ' }, [{ text: 'Gutschein SOMMER', cents: 300 }]],
    [{ discountCents: 0, voucherCode: 'X' }, []],
    [{}, []],
    [{ nachlass: [{ text: 'Treue', cents: 100 }], discountCents: 50 }, [{ text: 'Treue', cents: 100 }]],
  ];
  for (const [b, erwartet] of faelle) assert.deepEqual(nachlassListe(b), erwartet, JSON.stringify(b));
});

test('anmerkungOhneVorfuehrung strips only the demo prefix', () => {
  const demo = 'Demo-Pizzeria';
  const faelle = [
    ['VORFÜHRUNG · Demo-Pizzeria – Bitte klingeln', demo, 'Bitte klingeln'],
    ['VORFÜHRUNG · Demo-Pizzeria', demo, null],
    ['VORFÜHRUNG · Demo-Pizzeria  –  ', demo, null],
    ['VORFÜHRUNG · Demo-Pizzeria Hintereingang', demo, 'Hintereingang'],
    ['Bitte klingeln', demo, 'Bitte klingeln'],
    ['VORFÜHRUNG · Andere – Text', demo, 'VORFÜHRUNG · Andere – Text'],
    ['VORFÜHRUNG · Demo-Pizzeria – Text', undefined, 'VORFÜHRUNG · Demo-Pizzeria – Text'],
    [undefined, demo, null],
    [null, demo, null],
  ];
  for (const [notiz, v, erwartet] of faelle) assert.equal(anmerkungOhneVorfuehrung(notiz, v), erwartet, notiz);
});

test('statusTexte labels the eight statuses and nothing else', () => {
  assert.equal(Object.keys(statusTexte).length, 8);
  assert.equal(statusText('ANGENOMMEN'), 'In Arbeit');
  assert.equal(statusText('ZAHLUNG_OFFEN'), 'Wartet auf Zahlung');
  assert.equal(statusText('UNBEKANNT'), null);
  assert.equal(statusText('toString'), null);
});

test('Zahlungsstand and Kassierhinweis classify in the stated order', () => {
  const faelle = [
    [{ paymentStatus: 'ERSTATTET', paymentMethod: 'ONLINE' }, 'erstattet', null],
    [{ paymentStatus: 'BEZAHLT', paymentMethod: 'BAR' }, 'bezahlt', null],
    [{ paymentMethod: 'ONLINE' }, 'bezahlt', null],
    [{ paymentMethod: 'BAR' }, 'offen', 'BAR KASSIEREN'],
    [{ paymentMethod: 'VOR_ORT', paymentStatus: 'OFFEN' }, 'offen', 'BEI ABHOLUNG KASSIEREN'],
    [{ paymentMethod: 'KARTE' }, 'offen', 'KARTE AN DER TÜR'],
    [{}, 'offen', 'KARTE AN DER TÜR'],
  ];
  for (const [b, stand, hinweis] of faelle) {
    assert.equal(Zahlungsstand(b), stand, JSON.stringify(b));
    assert.equal(Kassierhinweis(b), hinweis, JSON.stringify(b));
  }
});

test('the amount to collect on paper never goes below zero', () => {
  assert.equal(zuKassierenCents({ totalCents: 1000, ageFailedCents: 1200 }), 0);
  assert.equal(betragText(zuKassierenCents({ totalCents: 1000, ageFailedCents: 1200 })), '0,00 €');
  assert.equal(zuKassierenCents({ totalCents: 1000, ageFailedCents: 300 }), 700);
  assert.equal(zuKassierenCents({ totalCents: 1000 }), 1000);
});

test('age limit and article marks', () => {
  assert.equal(altersgrenze({ minAge: 0, ageCheck: true }), 18);
  assert.equal(altersgrenze({}), 18);
  assert.equal(altersgrenze({ minAge: 16 }), 16);
  assert.equal(altersMarke({ minAge: 16, ageRestricted: true }), '16+');
  assert.equal(altersMarke({ ageRestricted: true }), '18+');
  assert.equal(altersMarke({ ageRestricted: false }), null);
  assert.equal(altersMarke({}), null);
});

test('option names keep a count prefix and get "+ " otherwise', () => {
  const faelle = [
    ['2x Knoblauchsoße', '2x Knoblauchsoße'],
    ['12x Dip', '12x Dip'],
    ['Extra Käse', '+ Extra Käse'],
    ['2 x Dip', '+ 2 x Dip'],
    ['x Dip', '+ x Dip'],
    ['2xDip', '+ 2xDip'],
  ];
  for (const [name, text] of faelle) assert.equal(optionsName(name), text);
});

test('the three orderings compare ISO texts and keep ties in store order', () => {
  const a = { id: 'a', createdAt: '2025-01-05T10:00:00Z', requestedAt: '2025-01-05T12:00:00Z' };
  const b = { id: 'b', createdAt: '2025-01-05T09:00:00Z', requestedAt: '2025-01-05T12:00:00Z' };
  const c = { id: 'c', createdAt: '2025-01-05T11:00:00Z', requestedAt: '2025-01-05T11:30:00Z' };
  const ids = (liste) => liste.map((x) => x.id).join('');
  assert.equal(ids([a, b, c].sort(ordnungNeue)), 'bac');
  assert.equal(ids([a, b, c].sort(ordnungListe)), 'cab');
  assert.equal(ids([a, b, c].sort(ordnungErinnerung)), 'cab');
});

test('only records with an id and a status can enter the store', () => {
  const gut = [{ id: 'x1', status: 'NEU' }, { id: 7, status: 'NEU' }];
  const schlecht = [null, undefined, 'x', 5, [], { id: '', status: 'NEU' }, { id: 'x' }, { status: 'NEU' },
    { id: {}, status: 'NEU' }, { id: 'x', status: 3 }];
  for (const b of gut) assert.equal(bestellungGueltig(b), true, JSON.stringify(b));
  for (const b of schlecht) assert.equal(bestellungGueltig(b), false, JSON.stringify(b));
});
