import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { bonErstellen, fahrerAufBonSetzen, navigationsAdresse } from '../../../ui/bon/thekenbon.js';
import { kuechenbonErstellen } from '../../../ui/bon/kuechenbon.js';
import { fahrerAbrechnungErstellen } from '../../../ui/bon/abrechnung.js';
import { testdruckErstellen } from '../../../ui/bon/testdruck.js';
import { bonVorschau } from '../../../ui/bon/vorschau.js';
import { dokumentLesen } from '../../../sim/drucker/lesen.js';
import { testUmgebung } from '../hilfen/umgebung.js';
import { bestellung, lieferung, texte, zeileMit, zeilen } from './beispiel.js';

const A80 = { paperWidth: 80, mapsQr: true, kitchenFooter: true };
const A58 = { paperWidth: 58, mapsQr: true, kitchenFooter: true };

beforeEach(() => {
  testUmgebung({ jetzt: () => Date.UTC(2025, 2, 5, 11, 30) });
  fahrerAufBonSetzen(true);
});

test('the order type prints the longest variant that fits a double-size line', () => {
  assert.ok(zeileMit(bonErstellen(bestellung(), 'R', A58), '*** ABHOLUNG ***'));
  assert.ok(zeileMit(bonErstellen(lieferung(), 'R', A58), '* LIEFERUNG *'));
  assert.ok(zeileMit(bonErstellen(lieferung(), 'R', A80), '*** LIEFERUNG ***'));
  const art = zeileMit(bonErstellen(lieferung(), 'R', A80), '*** LIEFERUNG ***');
  assert.deepEqual([art.stil.gross, art.stil.fett], [true, true]);
});

test('the age check prints a reverse line under the header and a block below the payment', () => {
  const b80 = bonErstellen(bestellung({ ageCheck: true }), 'R', A80);
  const oben = zeileMit(b80, 'AUSWEIS PRÜFEN 18+');
  assert.deepEqual([oben.stil.invers, oben.stil.gross, oben.stil.fett], [true, true, true]);
  const t = texte(b80);
  const unten = t.indexOf('AUSWEIS PRÜFEN - Artikel ab 18');
  assert.ok(unten > t.indexOf(' !!! NICHT BEZAHLT !!!'.trim()), 'below the payment block');
  assert.equal(t[unten + 1], 'Ohne Ausweis Artikel nicht übergeben');
  assert.ok(zeileMit(bonErstellen(bestellung({ ageCheck: true }), 'R', A58), 'AUSWEIS 18+').stil.invers);
  assert.ok(zeileMit(bonErstellen(bestellung({ ageCheck: true, minAge: 16 }), 'R', A80), 'AUSWEIS PRÜFEN 16+'));
  const ohne = texte(bonErstellen(bestellung({ ageCheck: true, minAge: 0, ageFailedCents: 390 }), 'R', A80));
  assert.ok(ohne.includes('Nicht übergeben: 3,90 €'));
  assert.ok(!texte(bonErstellen(bestellung(), 'R', A80)).some((z) => z.includes('AUSWEIS')));
});

test('an unpaid order asks to collect the amount on one line when it fits', () => {
  const bar = bonErstellen(bestellung({ paymentMethod: 'BAR', totalCents: 1250 }), 'R', A80);
  const zeile = zeileMit(bar, 'BAR KASSIEREN: 12,50 €');
  assert.equal(zeile.text.length, 22);
  assert.equal(zeile.stil.gross, true);

  const vorOrt = texte(bonErstellen(bestellung({ paymentMethod: 'VOR_ORT', totalCents: 1250 }), 'R', A80));
  const i = vorOrt.indexOf('BEI ABHOLUNG KASSIEREN:');
  assert.ok(i > 0);
  assert.equal(vorOrt[i + 1], '12,50 €');

  const karte = texte(bonErstellen(bestellung({ paymentMethod: 'EC', totalCents: 990 }), 'R', A80));
  assert.ok(karte.includes('KARTE AN DER TÜR: 9,90 €'));

  const nichts = texte(bonErstellen(bestellung({ totalCents: 1000, ageFailedCents: 1200 }), 'R', A80));
  assert.ok(nichts.includes('BAR KASSIEREN: 0,00 €'));
});

test('paid and refunded orders print their own payment block', () => {
  const online = texte(bonErstellen(bestellung({ paymentMethod: 'ONLINE' }), 'R', A80));
  assert.ok(online.includes(' >>> BEREITS BEZAHLT <<< '));
  assert.ok(online.includes('(online bezahlt)'));
  assert.ok(!online.some((z) => z.includes('KASSIEREN')));
  const mitLabel = texte(bonErstellen(bestellung({ paymentStatus: 'BEZAHLT', paymentLabel: 'PayPal' }), 'R', A80));
  assert.ok(mitLabel.includes('(PayPal)'));
  const bezahlt = texte(bonErstellen(bestellung({ paymentStatus: 'BEZAHLT', paymentMethod: 'BAR' }), 'R', A80));
  assert.ok(bezahlt.includes('(bezahlt)'));

  const erstattet = bonErstellen(bestellung({ paymentStatus: 'ERSTATTET', paymentMethod: 'ONLINE' }), 'R', A80);
  const t = texte(erstattet);
  const start = t.findIndex((z) => z.startsWith('GESAMT')) + 2;
  assert.deepEqual(t.slice(start, start + 2), ['ERSTATTET - NICHT KASSIEREN', '='.repeat(48)]);
  assert.ok(zeileMit(erstattet, 'ERSTATTET - NICHT KASSIEREN').stil.fett);
});

test('the header prints at most two lines of the name, and a demo order its demo name', () => {
  const lang = texte(bonErstellen(bestellung(), 'Pizzeria Bella Napoli am Alexanderplatz in Berlin Mitte', A80));
  assert.deepEqual(lang.slice(1, 4), ['Pizzeria Bella Napoli am', 'Alexanderplatz in Berlin', 'Bestellung #1042']);
  const demo = texte(bonErstellen(bestellung({ vorfuehrung: 'Demo-Pizzeria' }), 'Echt', A80));
  assert.deepEqual(demo.slice(1, 4), ['Demo-Pizzeria', '- Vorführung / Testbestellung -', 'Bestellung #1042']);
  assert.equal(demo[4], '5.3.2025  18:02');
});

test('articles, options, codes and notes are laid out under each other', () => {
  const b = bestellung({
    items: [{
      name: 'Pizza Salami', sizeName: 'groß', quantity: 3, totalCents: 3000, allergens: ['A', 'G'], note: 'gut durch',
      options: [{ name: '2x Dip', priceCents: 50 }, { name: 'Extra Käse', priceCents: 0 }],
    }, {
      name: 'Bier', quantity: 1, totalCents: 390, minAge: 16, additives: ['1'], allergens: ['A', 'G'], options: [],
      notHandedOver: true,
    }, { name: 'Wein', quantity: 1, totalCents: 890, ageRestricted: true, options: [] }],
  });
  const t = texte(bonErstellen(b, 'R', A58));
  const i = t.indexOf('3x Pizza Salami groß     30,00 €');
  assert.ok(i > 0, t.join('\n'));
  assert.deepEqual(t.slice(i + 1, i + 4), ['   2x Dip                 1,50 €', '   + Extra Käse', '   Kennz.: A,G']);
  assert.equal(t[i + 4], '   Anm.: gut durch');
  assert.equal(t[i + 5], 'NICHT ÜBERGEBEN: 1x Bier  3,90 €');
  assert.equal(t[i + 6], '   [16+]');
  assert.ok(t.includes('   Kennz.: A,G / 1'));
  assert.ok(t.includes('1x Wein [18+]'.padEnd(25) + ' 8,90 €'));
});

test('discounts, deposit, delivery fee and the total follow the articles', () => {
  const b = lieferung({ nachlass: [{ text: 'Stammkunde', cents: 200 }], depositCents: 50, deliveryFeeCents: 250, totalCents: 1350 });
  const t = texte(bonErstellen(b, 'R', A80));
  const i = t.indexOf('Stammkunde' + ' '.repeat(31) + '-2,00 €');
  assert.ok(i > 0, t.join('\n'));
  assert.ok(t[i + 1].startsWith('Pfand') && t[i + 1].endsWith(' 0,50 €'));
  assert.ok(t[i + 2].startsWith('Liefergebühr') && t[i + 2].endsWith(' 2,50 €'));
  assert.equal(t[i + 3], 'GESAMT' + ' '.repeat(11) + '13,50 €');
  const gutschein = texte(bonErstellen(bestellung({ discountCents: 300 }), 'R', A80));
  assert.ok(gutschein.includes('Gutschein' + ' '.repeat(32) + '-3,00 €'));
});

test('a delivery prints its address, bell, phone and, while the switch is on, its driver', () => {
  const b = lieferung({ customerName: 'Anna Weiß', floorBell: '3. OG' });
  const t = texte(bonErstellen(b, 'R', A80));
  const i = t.indexOf('ANNA WEISS');
  assert.deepEqual(t.slice(i, i + 6), ['ANNA WEISS', 'Hauptstraße 12a', '10115 Berlin', '3. OG', 'Tel: 0176 1234567', 'FAHRER: Ali (AL)']);
  fahrerAufBonSetzen(false);
  assert.ok(!texte(bonErstellen(b, 'R', A80)).some((z) => z.startsWith('FAHRER')));
  fahrerAufBonSetzen(true);
  assert.ok(texte(bonErstellen(lieferung({ fahrer: { id: 'x', name: 'Bo' } }), 'R', A80)).includes('FAHRER: Bo'));
  assert.ok(!texte(bonErstellen(bestellung({ fahrer: { id: 'x', name: 'Bo' } }), 'R', A80)).some((z) => z.startsWith('FAHRER')));
});

function qrDaten(bytes) {
  return dokumentLesen(bytes).filter((t) => t.art === 'qr').map((t) => t.daten);
}

test('a delivery prints the driver link QR code, else the navigation QR code; a pickup neither', () => {
  const mitLink = bonErstellen(lieferung({ fahrerLink: 'https://t.example/f/abc' }), 'R', A80);
  assert.deepEqual(qrDaten(mitLink), ['https://t.example/f/abc']);
  assert.ok(zeileMit(mitLink, 'Fahrer: beim Losfahren scannen').stil.fett);
  assert.ok(texte(mitLink).includes('Gast sieht dann: unterwegs + Route'));

  const navi = bonErstellen(lieferung(), 'R', A80);
  assert.deepEqual(qrDaten(navi), [navigationsAdresse(lieferung())]);
  assert.ok(zeileMit(navi, 'Navigation für den Fahrer'));
  assert.deepEqual(qrDaten(bonErstellen(lieferung(), 'R', { ...A80, mapsQr: false })), []);
  assert.deepEqual(qrDaten(bonErstellen(bestellung({ fahrerLink: 'https://t.example/x' }), 'R', A80)), []);
});

test('the navigation address is percent-encoded as a URI component', () => {
  assert.equal(navigationsAdresse(lieferung({ street: "Unter den Linden (Süd)'", houseNumber: '1-3' })),
    'https://www.google.com/maps/dir/?api=1&destination=Unter%20den%20Linden%20(S%C3%BCd)\'%201-3%2C%2010115%20Berlin'
    + '&travelmode=driving&dir_action=navigate');
  assert.match(navigationsAdresse({ type: 'LIEFERUNG' }), /destination=%20%2C%20%20&/);
  assert.match(navigationsAdresse({ street: 'A\ud800' }), /destination=A%EF%BF%BD/);
});

test('the customer note, without a demo prefix, and the footer close the receipt', () => {
  const b = bestellung({ vorfuehrung: 'Demo', note: 'VORFÜHRUNG · Demo – Bitte klingeln' });
  const t = texte(bonErstellen(b, 'R', A80));
  assert.ok(t.includes('Anmerkung Kunde: Bitte klingeln'));
  assert.deepEqual(t.slice(-7, -4), ['-'.repeat(48), 'Bestellbeleg - kein Kassenbon', 'Bitte in der Kasse buchen']);
  const ohneFuss = texte(bonErstellen(bestellung({ note: '  ' }), 'R', { paperWidth: 80, kitchenFooter: false }));
  assert.ok(!ohneFuss.some((z) => z.startsWith('Bestellbeleg') || z.startsWith('Anmerkung')));
});

test('only the counter receipt starts with "=" after the start bytes; every document ends with feed and cut', () => {
  const dokumente = [
    bonErstellen(bestellung(), 'R', A80),
    kuechenbonErstellen(bestellung(), A80),
    fahrerAbrechnungErstellen('R', '2025-03-05', [], 80),
    testdruckErstellen('R', 80),
  ];
  assert.deepEqual(dokumente.map((d) => d[5]), [0x3d, 0x1b, 0x1b, 0x1b]);
  for (const d of dokumente) {
    assert.deepEqual(Array.from(d.slice(0, 5)), [0x1b, 0x40, 0x1b, 0x74, 0x13]);
    assert.deepEqual(Array.from(d.slice(-7)), [0x0a, 0x0a, 0x0a, 0x0a, 0x1d, 0x56, 0x00]);
  }
});

test('the kitchen ticket shows articles and notes only', () => {
  const b = bestellung({
    vorfuehrung: 'Demo', note: 'VORFÜHRUNG · Demo', ageCheck: true, paymentMethod: 'BAR',
    items: [{ name: 'Pizza', sizeName: 'klein', quantity: 2, totalCents: 1600, allergens: ['A'], minAge: 18, note: 'scharf',
      options: [{ name: '2x Dip', priceCents: 50 }, { name: 'Oliven', priceCents: 100 }] }],
  });
  const k = kuechenbonErstellen(b, { paperWidth: 58 });
  const t = texte(k);
  assert.deepEqual(t, ['KÜCHE', '#1042', '- Vorführung / Testbestellung -', '='.repeat(32),
    '2x Pizza klein', '   2x Dip', '   + Oliven', '   Anm.: scharf', '', '='.repeat(32), '', '', '', '']);
  assert.ok(zeileMit(k, '2x Pizza klein').stil.hoch);
  assert.ok(zeileMit(k, '#1042').stil.gross);
  const mitNotiz = texte(kuechenbonErstellen(bestellung({ note: 'ohne Salz' }), {}));
  assert.deepEqual(mitNotiz.slice(-7, -4), ['-'.repeat(48), 'Anmerkung: ohne Salz', '='.repeat(48)]);
});

test('the driver settlement lists each driver and the totals', () => {
  const zeilenListe = [
    { name: 'Ali', lieferungen: 3, summeCents: 5000, barCents: 2000, karteCents: 1000, onlineCents: 2000, nummern: [7, '8'] },
    { name: 'Bea', lieferungen: 1, summeCents: 1000, barCents: 1000, karteCents: 0, onlineCents: 0, nummern: [] },
  ];
  const t = texte(fahrerAbrechnungErstellen('Pizzeria', '2025-03-05', zeilenListe, 58));
  assert.deepEqual(t.slice(0, 5), ['Pizzeria', 'FAHRER-', 'ABRECHNUNG', 'Geschäftstag 05.03.2025', '='.repeat(32)]);
  assert.deepEqual(t.slice(5, 13), ['ALI', 'Lieferungen                    3', 'Summe gesamt             50,00 €',
    'Bar kassiert (abgeben)   20,00 €', 'Karte an der Tür         10,00 €', 'Online bezahlt           20,00 €',
    'Bestellungen: #7 #8', '-'.repeat(32)]);
  assert.ok(!t.slice(13).some((z) => z.startsWith('Karte') || z.startsWith('Bestellungen')));
  assert.ok(t.includes('Alle Fahrer gesamt       60,00 €'));
  assert.ok(t.includes('Bargeld gesamt           30,00 €'));
  assert.deepEqual(t.slice(-9, -4), ['='.repeat(32), '', 'Unterschrift Fahrer:', '', '_'.repeat(31)]);

  const leer = texte(fahrerAbrechnungErstellen('Pizzeria', '2025-03-05', [], 80));
  assert.equal(leer[1], 'FAHRER-ABRECHNUNG');
  assert.ok(leer.includes('Keine Lieferungen an diesem Tag.'));
  assert.ok(leer.includes('Alle Fahrer gesamt' + ' '.repeat(24) + '0,00 €'));
  assert.ok(leer.includes('Bargeld gesamt' + ' '.repeat(28) + '0,00 €'));
});

test('the test page checks the code page and, for the kitchen, says so', () => {
  const seite = testdruckErstellen('Pizzeria', 80, true);
  assert.deepEqual(texte(seite).slice(0, 7), ['TESTDRUCK', 'Küchendrucker', 'Pizzeria', 'Kellvio - Testdruck',
    'Umlaute: äöü ÄÖÜ ß € áéíóú ê §', '-'.repeat(48), '5.3.2025  12:30']);
  assert.ok(!texte(testdruckErstellen('Pizzeria', 80)).includes('Küchendrucker'));
});

test('the preview shows text only and ends with the last line and two line breaks', () => {
  const vorschau = bonVorschau(lieferung({ note: 'Hinterhof' }), 'Pizzeria', A80);
  assert.ok(vorschau.startsWith('='.repeat(48) + '\nPizzeria\nBestellung #1042\n'));
  assert.ok(vorschau.endsWith('Bitte in der Kasse buchen\n\n'));
  assert.ok(!vorschau.includes('google'), 'QR data is not shown');
  assert.ok([...vorschau].every((z) => z === '\n' || z >= ' '), 'no control characters');
  assert.ok(vorschau.includes('HAUPTSTRASSE') === false && vorschau.includes('Hauptstraße 12a'));
  assert.ok(bonVorschau(bestellung(), 'R', { paperWidth: 58 }).endsWith('='.repeat(32) + '\n\n'));
});

test('texts from outside never run past the paper, even fixed texts at 58 mm', () => {
  const b = lieferung({
    ageCheck: true,
    customerPhone: '+49 176 1234567 oder Festnetz 030 12345678',
    fahrer: { id: 'f', name: 'Maximilian Mustermann-Schmidt', kuerzel: 'MMS' },
    fahrerLink: 'https://t.example/f',
  });
  for (const d of [bonErstellen(b, 'R', A58), bonErstellen({ ...b, paymentMethod: 'ONLINE', paymentLabel: 'Kreditkarte über unseren Zahlungsdienst' }, 'R', A58)]) {
    for (const z of zeilen(d)) assert.ok(z.text.length <= (z.stil.gross ? 16 : 32), JSON.stringify(z.text));
  }
  const t = texte(bonErstellen(b, 'R', A58));
  assert.deepEqual(t.slice(t.indexOf('Ohne Ausweis Artikel nicht'), t.indexOf('Ohne Ausweis Artikel nicht') + 2),
    ['Ohne Ausweis Artikel nicht', 'übergeben']);
});
