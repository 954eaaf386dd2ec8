import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BonSchreiber } from '../../../ui/bon/bonschreiber.js';
import { codepageTabelle, druckbarMachen, textZuBytes } from '../../../ui/bon/zeichensatz.js';
import { passendeVariante, umbrechen, zeichenProZeile } from '../../../ui/bon/umbruch.js';
import { cp858Zeichen } from '../../../sim/drucker/lesen.js';

const START = [0x1b, 0x40, 0x1b, 0x74, 0x13];

function hex(bytes) {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join(' ');
}

function zeilenVon(schreiber) {
  const text = Array.from(schreiber.ergebnis().slice(START.length), (b) => (b === 0x0a ? '\n' : cp858Zeichen(b))).join('');
  return text.split('\n').slice(0, -1);
}

test('a new document is exactly initialise plus code page 858', () => {
  assert.deepEqual(Array.from(new BonSchreiber(32).ergebnis()), START);
});

test('the code page table holds the 93 printable characters at their code page 858 bytes', () => {
  assert.equal(codepageTabelle.size, 93);
  for (const [zeichen, byte] of codepageTabelle) assert.equal(cp858Zeichen(byte), zeichen, `0x${byte.toString(16)}`);
  const erwartet = { 'ü': 0x81, 'é': 0x82, 'ä': 0x84, 'Ä': 0x8e, 'ö': 0x94, 'Ö': 0x99, 'Ü': 0x9a, '£': 0x9c,
    '€': 0xd5, 'ß': 0xe1, 'µ': 0xe6, '§': 0xf5, '°': 0xf8, '·': 0xfa, '²': 0xfd };
  for (const [zeichen, byte] of Object.entries(erwartet)) assert.equal(codepageTabelle.get(zeichen), byte, zeichen);
  const fehlend = [0xb0, 0xb4, 0xb9, 0xbc, 0xbf, 0xc5, 0xc8, 0xce, 0xd9, 0xdc, 0xdf, 0xfe, 0xef, 0xf0, 0xf2, 0xf7, 0xf9, 0xff];
  const vorhanden = new Set(codepageTabelle.values());
  for (const byte of fehlend) assert.ok(!vorhanden.has(byte), `0x${byte.toString(16)}`);
});

test('zeile encodes umlauts, ß and typographic punctuation byte for byte', () => {
  const bytes = new BonSchreiber(48).zeile('Grüße – „Test“').ergebnis().slice(5);
  assert.equal(hex(bytes), '47 72 81 e1 65 20 2d 20 22 54 65 73 74 22 0a');
});

test('druckbarMachen keeps, replaces, decomposes or drops each character', () => {
  const faelle = [
    ['Łódź', 'Lódz'],
    ['Œuvre', 'OEuvre'],
    ['Дом', '???'],
    ['🍕 Pizza', ' Pizza'],
    ['ok \u2713', 'ok '],
    ['Marke\u2122', 'Marke?'],
    ['a\tb', 'a b'],
    ['a\r\nb', 'a  b'],
    ['\u0000\u0007x\u007f', 'x'],
    ['e\u0301', 'e'], // combining acute dropped
    ['Ş ő ć', 'S o c'],
    ['zero\u200bwidth\ufe0f', 'zerowidth'],
    ['wait\u2026', 'wait...'],
    ['\u2022 Punkt', '· Punkt'],
    ['a\u00a0b\u2009c\u202fd', 'a b c d'],
    ['\u00b4\u2019\u201a', "'''"],
    ['\u00ad\u00a8', '??'],
    ['\ud800x', '?x'], // lone surrogate
  ];
  for (const [ein, aus] of faelle) assert.equal(druckbarMachen(ein), aus, JSON.stringify(ein));
  assert.equal(druckbarMachen(null), '');
  assert.equal(druckbarMachen(42), '42');
});

test('textZuBytes gives one printable byte per character', () => {
  assert.deepEqual(textZuBytes('€ß?'), [0xd5, 0xe1, 0x3f]);
  assert.deepEqual(textZuBytes('Ω'), [0x3f]);
});

test('umbrechen breaks only over-long words, preferably after a hyphen', () => {
  const faelle = [
    ['Pizza Quattro-Stagioni-Spezial mit extra Käse', 12, ['Pizza', 'Quattro-', 'Stagioni-', 'Spezial mit', 'extra Käse']],
    ['Donaudampfschifffahrtsgesellschaft', 10, ['Donaudampf', 'schifffahr', 'tsgesellsc', 'haft']],
    ['-abcdefghijkl', 5, ['-abcd', 'efghi', 'jkl']],
    ['Ab-cdefghijkl', 5, ['Ab-', 'cdefg', 'hijkl']],
    ['', 10, []],
    ['   \t  ', 10, []],
    ['  viel    Luft  ', 20, ['viel Luft']],
  ];
  for (const [text, breite, zeilen] of faelle) assert.deepEqual(umbrechen(text, breite), zeilen, text);
});

test('umbrechen keeps list elements as single words', () => {
  assert.deepEqual(umbrechen(['Haupt Straße', '12 a', '  '], 16), ['Haupt Straße', '12 a']);
  assert.deepEqual(umbrechen(['Haupt Straße', '12 a'], 8), ['Haupt St', 'raße', '12 a']);
});

test('absatz prints nothing for blank text and indents every wrapped line', () => {
  assert.deepEqual(Array.from(new BonSchreiber(32).absatz('   ').ergebnis()), START);
  const zeilen = zeilenVon(new BonSchreiber(32).absatz('Anm.: bitte ohne Zwiebeln und gut durch', 3));
  assert.deepEqual(zeilen, ['   Anm.: bitte ohne Zwiebeln und', '   gut durch']);
});

test('zweispaltig lays out article, price and continuation lines', () => {
  const artikel = zeilenVon(new BonSchreiber(32)
    .zweispaltig('2x Pizza Margherita groß mit doppelt Käse [18+]', '12,50 €', 0, false, 'erste', 3));
  assert.deepEqual(artikel, ['2x Pizza Margherita groß 12,50 €', '   mit doppelt Käse', '   [18+]']);
  assert.equal(artikel[0].length, 32);

  const option = zeilenVon(new BonSchreiber(32)
    .zweispaltig('+ Extra Käse und Knoblauch und Zwiebeln', '3,00 €', 3, false, 'letzte', 2));
  assert.deepEqual(option, ['   + Extra Käse und', '     Knoblauch und', '     Zwiebeln             3,00 €']);
  assert.equal(option[2].length, 32);

  assert.deepEqual(zeilenVon(new BonSchreiber(48).zweispaltig('GESAMT', '25,90 €', 0, true)),
    ['GESAMT' + ' '.repeat(11) + '25,90 €']);
  assert.deepEqual(zeilenVon(new BonSchreiber(32).zweispaltig('', '3,00 €')), [' '.repeat(25) + ' 3,00 €']);
  assert.deepEqual(zeilenVon(new BonSchreiber(32).zweispaltig('Pfand', '')), ['Pfand']);
});

test('zweispaltig never runs past the paper edge, whatever the Service sends', () => {
  const faelle = [
    // a right text with no room beside it gets its own line under the left text
    [new BonSchreiber(32).zweispaltig('abc', 'x'.repeat(31)), ['abc', 'x'.repeat(31)]],
    [new BonSchreiber(32).zweispaltig('GESAMT', '90071992547409,92 €', 0, true), ['GESAMT', '90071992547409,9', '2 €']],
    // an absurd quantity's hanging indent takes at most half the column
    [new BonSchreiber(32).zweispaltig(`${'9'.repeat(40)}x Pizza mit Salami`, '1,00 €', 0, false, 'erste', 42),
      ['9999999999999999999999999 1,00 €', '            9999999999999', '            99x Pizza mit', '            Salami']],
  ];
  for (const [schreiber, erwartet] of faelle) {
    const zeilen = zeilenVon(schreiber);
    assert.deepEqual(zeilen, erwartet);
    assert.ok(zeilen.every((z) => z.length <= 32));
  }
});

test('passendeVariante picks the first variant that fits, else the last', () => {
  const varianten = ['*** LIEFERUNG ***', '* LIEFERUNG *', 'LIEFERUNG'];
  assert.equal(passendeVariante(varianten, 16), '* LIEFERUNG *');
  assert.equal(passendeVariante(varianten, 24), '*** LIEFERUNG ***');
  assert.equal(passendeVariante(varianten, 5), 'LIEFERUNG');
});

test('zeichenProZeile gives 32 only for 58 mm paper', () => {
  assert.deepEqual([58, 80, undefined, null, 57, '58'].map(zeichenProZeile), [32, 48, 48, 48, 48, 32]);
});

test('style switches, separator, feed and cut emit their exact commands', () => {
  const b = new BonSchreiber(48)
    .ausrichtung('links').ausrichtung('mitte').ausrichtung('rechts')
    .fett(true).fett(false).gross(true).gross(false).hoch(true).hoch(false).invers(true).invers(false)
    .roh(1, 2).vorschubUndSchnitt();
  assert.equal(hex(b.ergebnis().slice(5)),
    '1b 61 00 1b 61 01 1b 61 02 1b 45 01 1b 45 00 1d 21 11 1d 21 00 1d 21 01 1d 21 00 1d 42 01 1d 42 00 '
    + '01 02 0a 0a 0a 0a 1d 56 00');
  const trenner = new BonSchreiber(48).trenner('=').ergebnis().slice(5);
  assert.deepEqual(Array.from(trenner), [...Array(48).fill(0x3d), 0x0a]);
});

test('grossAbsatz wraps to half the line', () => {
  assert.deepEqual(zeilenVon(new BonSchreiber(32).grossAbsatz('MAXIMILIANE MUSTERFRAU-SCHMIDT')),
    ['MAXIMILIANE', 'MUSTERFRAU-', 'SCHMIDT']);
});

test('qr stores the data with its length in two bytes and prints the symbol', () => {
  const url = 'https://example.org/abcdefghijklmnopqrst'; // 40 characters
  const bytes = Array.from(new BonSchreiber(48).qr(url).ergebnis().slice(5));
  assert.equal(hex(bytes.slice(0, 25)),
    '1d 28 6b 04 00 31 41 32 00 1d 28 6b 03 00 31 43 06 1d 28 6b 03 00 31 45 31');
  assert.equal(hex(bytes.slice(25, 33)), '1d 28 6b 2b 00 31 50 30');
  assert.deepEqual(bytes.slice(33, 73), textZuBytes(url));
  assert.equal(hex(bytes.slice(73)), '1d 28 6b 03 00 31 51 30');

  const lang = Array.from(new BonSchreiber(48).qr('a'.repeat(300)).ergebnis().slice(5 + 25, 5 + 30));
  assert.deepEqual(lang.slice(3), [303 % 256, 1]);
});

test('qr data beyond the two-byte length field is left out instead of corrupting the document', () => {
  assert.deepEqual(Array.from(new BonSchreiber(48).qr('a'.repeat(65533)).ergebnis()), START);
  assert.equal(new BonSchreiber(48).qr('a'.repeat(65532)).ergebnis().length, 5 + 25 + 8 + 65532 + 8);
});
