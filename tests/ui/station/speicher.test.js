import { test } from 'node:test';
import assert from 'node:assert/strict';
import { testUmgebung } from '../hilfen/umgebung.js';
import {
  DRUCKOPTIONEN_STANDARD,
  TON_STANDARD,
  APP_STANDARD,
  druckerwahlLesen,
  druckoptionenLesen,
  erinnertLesen,
  erinnertSchreiben,
  gekappteListe,
  gruppeLesen,
  wertLesen,
  wertSchreiben,
} from '../../../ui/station/speicher.js';

test('settings groups lay stored fields over the defaults', () => {
  const faelle = [
    ['ton', '{"lautstaerke":0.5}', TON_STANDARD, { ton: 'klassik', lautstaerke: 0.5, systemAnheben: true }],
    ['druckoptionen', '{"copies":2}', DRUCKOPTIONEN_STANDARD,
      { printsEnabled: null, copies: 2, paperWidth: null, codepage: 19, kassenlade: false, logo: true }],
    ['druckoptionen', 'kein json', DRUCKOPTIONEN_STANDARD, { ...DRUCKOPTIONEN_STANDARD }],
    ['druckoptionen', '{"copies":null,"codepage":0}', { ...DRUCKOPTIONEN_STANDARD, copies: 2 },
      { ...DRUCKOPTIONEN_STANDARD, copies: null, codepage: 0 }],
    ['app', '{"bildschirmAn":true,"neu":1}', APP_STANDARD, { bildschirmAn: true, neu: 1 }],
    ['app', '', APP_STANDARD, { bildschirmAn: false }],
    ['app', '[1,2]', APP_STANDARD, { bildschirmAn: false }],
    ['app', 'null', APP_STANDARD, { bildschirmAn: false }],
    ['app', '7', APP_STANDARD, { bildschirmAn: false }],
  ];
  for (const [schluessel, text, standard, erwartet] of faelle) {
    testUmgebung({ speicher: { [schluessel]: text } });
    assert.deepEqual(gruppeLesen(schluessel, standard), erwartet, `${schluessel}=${text}`);
  }
  testUmgebung();
  const a = gruppeLesen('ton', TON_STANDARD);
  a.ton = 'sirene';
  assert.equal(gruppeLesen('ton', TON_STANDARD).ton, 'klassik', 'each read is a fresh object');
});

test('wertLesen gives null for absent, empty and unreadable values', () => {
  const { speicher } = testUmgebung({ speicher: { a: '', b: '{kaputt', c: '{"x":1}', d: 'false' } });
  assert.equal(wertLesen('a'), null);
  assert.equal(wertLesen('b'), null);
  assert.equal(wertLesen('fehlt'), null);
  assert.deepEqual(wertLesen('c'), { x: 1 });
  assert.equal(wertLesen('d'), false);
  speicher.kaputt = true;
  assert.equal(wertLesen('c'), null, 'a store that throws reads as empty');
});

test('wertSchreiben stores JSON, removes on null, and logs a full store', () => {
  const { speicher, konsole } = testUmgebung({ speicher: { kuechendrucker: '{"address":"win:K"}' } });
  wertSchreiben('drucker', { address: 'tcp:10.0.0.5:9100', name: 'Netzwerkdrucker 10.0.0.5' });
  assert.deepEqual(speicher.json('drucker'), { address: 'tcp:10.0.0.5:9100', name: 'Netzwerkdrucker 10.0.0.5' });
  wertSchreiben('kuechendrucker', null);
  assert.equal(speicher.getItem('kuechendrucker'), null);
  speicher.voll = true;
  wertSchreiben('ton', { ton: 'glocke' });
  assert.deepEqual(konsole.texte('error'), ['Einstellung konnte nicht gespeichert werden']);
  assert.equal(speicher.getItem('ton'), null);
});

test('a reader given a fallback returns it for an absent or unreadable value; an empty list is stored as one', () => {
  const { speicher } = testUmgebung({ speicher: { 'tresilo-warteschlange': '[kaputt' } });
  assert.deepEqual(wertLesen('tresilo-warteschlange', []), []);
  assert.deepEqual(wertLesen('tresilo', { adresse: '127.0.0.1', gekoppeltSeit: null }),
    { adresse: '127.0.0.1', gekoppeltSeit: null });
  wertSchreiben('tresilo-warteschlange', []);
  assert.equal(speicher.getItem('tresilo-warteschlange'), '[]');
});

test('capped lists keep the newest entries in the order they were added', () => {
  const fuenfhundert = Array.from({ length: 500 }, (_, i) => `o${i}`);
  const neu = gekappteListe(fuenfhundert, 'neu', 500);
  assert.equal(neu.length, 500);
  assert.equal(neu[0], 'o1');
  assert.equal(neu.at(-1), 'neu');
  const tausend = Array.from({ length: 1000 }, (_, i) => `g${i}`);
  const gesendet = gekappteListe(tausend, 'g1000', 1000);
  assert.deepEqual([gesendet.length, gesendet[0], gesendet.at(-1)], [1000, 'g1', 'g1000']);
});

test('erinnert round-trips as a set and is cut to the last 500 when written', () => {
  const { speicher } = testUmgebung({ speicher: { erinnert: '["a",{"x":1},"b",3]' } });
  assert.deepEqual([...erinnertLesen()], ['a', 'b', 3]);
  const menge = new Set(Array.from({ length: 500 }, (_, i) => `o${i}`));
  menge.add('neu');
  erinnertSchreiben(menge);
  const gespeichert = speicher.json('erinnert');
  assert.equal(gespeichert.length, 500);
  assert.equal(gespeichert[0], 'o1');
  assert.equal(gespeichert.at(-1), 'neu');
  for (const text of ['{"a":1}', 'kaputt', '']) {
    testUmgebung({ speicher: { erinnert: text } });
    assert.equal(erinnertLesen().size, 0, text);
  }
});

test('printer choices are read only when they carry an address and a name', () => {
  const faelle = [
    ['{"address":"win:Bon","name":"Bon"}', { address: 'win:Bon', name: 'Bon' }],
    ['{"address":"tcp:10.0.0.9:9100"}', null],
    ['{"address":"tcp:10.0.0.9:9100","name":""}', null],
    ['{"address":"tcp:10.0.0.9:9100","name":7}', null],
    ['{"name":"ohne Adresse"}', null],
    ['"win:Bon"', null],
    ['kaputt', null],
  ];
  for (const [text, erwartet] of faelle) {
    testUmgebung({ speicher: { drucker: text } });
    assert.deepEqual(druckerwahlLesen('drucker'), erwartet, text);
  }
});

test('print options read damaged fields as their default, so the switch shows what prints', () => {
  const S = { printsEnabled: null, copies: null, paperWidth: null, codepage: 19, kassenlade: false, logo: true };
  const faelle = [
    ['{"printsEnabled":false,"copies":3,"paperWidth":58,"codepage":16,"kassenlade":true,"logo":false}',
      { printsEnabled: false, copies: 3, paperWidth: 58, codepage: 16, kassenlade: true, logo: false }],
    ['{"printsEnabled":"ja","copies":"2","paperWidth":75,"kassenlade":1,"logo":"ja"}', S],
    ['{"printsEnabled":1,"copies":0,"paperWidth":null,"kassenlade":"ja"}', S],
    ['{"copies":1.5,"codepage":"abc"}', S],
    ['{"codepage":null}', S],
    ['{"codepage":2.9}', { ...S, codepage: 2 }],
    ['{"codepage":" 16 "}', { ...S, codepage: 16 }],
    ['{"codepage":300}', { ...S, codepage: 255 }],
    ['{"logo":null}', { ...S, logo: false }],
    ['kaputt', S],
  ];
  for (const [text, erwartet] of faelle) {
    testUmgebung({ speicher: { druckoptionen: text } });
    assert.deepEqual(druckoptionenLesen(), erwartet, text);
  }
});
