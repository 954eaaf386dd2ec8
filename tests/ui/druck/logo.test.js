import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { bonsEinreihen } from '../../../ui/druck/warteschlange.js';
import { druckdatenAnpassen, fahrerAbrechnungDrucken, testdruckDrucken } from '../../../ui/druck/senden.js';
import { LOGO_PAUSE_MS, LOGO_WARTEN_MS, logoZuruecksetzen } from '../../../ui/druck/logo.js';
import { bonErstellen } from '../../../ui/bon/thekenbon.js';
import { stationsZustand } from '../../../ui/station/zustand.js';
import { dokumentLesen } from '../../../sim/drucker/lesen.js';
import { fehlschlag, haengt } from '../hilfen/host.js';
import { bestellung } from '../bon/beispiel.js';
import { KUECHE_WIN, THEKE_NETZ, aufraeumen, druckUmgebung, ruhe } from '../hilfen/druck.js';

afterEach(() => {
  logoZuruecksetzen();
  aufraeumen();
});

const URL = 'https://dienst.example/logo.png';
const E = { printsEnabled: true, copies: 1, paperWidth: 80, mapsQr: true, kitchenFooter: true };
// A 16 × 2 dot raster as the host returns it: GS v 0, 2 bytes a row, 2 rows.
const RASTER = [0x1d, 0x76, 0x30, 0x00, 0x02, 0x00, 0x02, 0x00, 0xf0, 0x0f, 0xaa, 0x55];
const RASTER_BASE64 = Buffer.from(RASTER).toString('base64');
const MITTE = [0x1b, 0x61, 0x01];
const LINKS = [0x1b, 0x61, 0x00];
const KASSENLADE = [0x1b, 0x70, 0x00, 0x19, 0xfa];

function umgebungMitLogo({ optionen = {}, logoUrl = URL, antwort = RASTER_BASE64, speicher = {} } = {}) {
  const u = druckUmgebung({
    speicher: { drucker: THEKE_NETZ, druckoptionen: JSON.stringify(optionen), ...speicher },
  });
  stationsZustand.logoUrl = logoUrl;
  u.bruecke.antworte('logo_laden', antwort);
  return u;
}

// What the printer would get for the counter receipt had the logo never been thought of.
function ohneLogo(b = bestellung({ id: 'a' })) {
  return Array.from(druckdatenAnpassen(bonErstellen(b, 'R', E)));
}

test('a counter receipt starts with the centred logo raster when the option is on and the Service sent a logo', async () => {
  const u = umgebungMitLogo();
  await bonsEinreihen(bestellung({ id: 'a' }), 'R', E);

  const gedruckt = Array.from(u.gedruckt[0].bytes);
  const start = [0x1b, 0x40, 0x1c, 0x2e, 0x1b, 0x74, 0x13];
  assert.deepEqual(gedruckt.slice(0, 7 + 3 + RASTER.length + 3), [...start, ...MITTE, ...RASTER, ...LINKS]);
  assert.deepEqual(gedruckt.slice(7 + 3 + RASTER.length + 3), ohneLogo().slice(7), 'the receipt itself follows unchanged');
  assert.deepEqual(u.bruecke.befehle('logo_laden').map((a) => a.argumente), [{ url: URL, breitePunkte: 576 }]);
});

test('58 mm paper asks for a logo of 384 dots, 80 mm and unknown widths for 576', async () => {
  const u = umgebungMitLogo();
  await bonsEinreihen(bestellung({ id: 'a' }), 'R', { ...E, paperWidth: 58 });
  await bonsEinreihen(bestellung({ id: 'b' }), 'R', { ...E, paperWidth: null });
  assert.deepEqual(u.bruecke.befehle('logo_laden').map((a) => a.argumente.breitePunkte), [384, 576]);
});

test('without the option, without a logo address or with a failing logo the receipt is byte for byte as before', async () => {
  const faelle = [
    ['option off', { optionen: { logo: false } }],
    ['option stored as null', { optionen: { logo: null } }],
    ['no logoUrl', { logoUrl: null }],
    ['host fails', { antwort: fehlschlag('Logo konnte nicht geladen werden (HTTP 404).') }],
    ['answer is no raster', { antwort: Buffer.from('<svg/>').toString('base64') }],
    ['browser-only empty answer', { antwort: '' }],
  ];
  for (const [fall, optionen] of faelle) {
    logoZuruecksetzen();
    const u = umgebungMitLogo(optionen);
    await bonsEinreihen(bestellung({ id: 'a' }), 'R', E);
    assert.deepEqual(Array.from(u.gedruckt[0].bytes), ohneLogo(), fall);
  }
});

test('a failing logo is logged once per address and every receipt still prints', async () => {
  const u = umgebungMitLogo({ antwort: fehlschlag('Logo konnte nicht geladen werden (HTTP 404).') });
  await bonsEinreihen(bestellung({ id: 'a' }), 'R', E);
  await bonsEinreihen(bestellung({ id: 'b' }), 'R', E);
  stationsZustand.logoUrl = 'https://dienst.example/anderes.png';
  await bonsEinreihen(bestellung({ id: 'c' }), 'R', E);

  assert.equal(u.gedruckt.length, 3);
  assert.deepEqual(u.bruecke.befehle('logo_laden').map((a) => a.argumente.url), [URL, 'https://dienst.example/anderes.png'],
    'a failed address is not asked for again during its pause; another address is');

  await u.laufen(LOGO_PAUSE_MS);
  u.bruecke.antworte('logo_laden', RASTER_BASE64);
  stationsZustand.logoUrl = URL;
  await bonsEinreihen(bestellung({ id: 'd' }), 'R', E);
  assert.equal(u.bruecke.befehle('logo_laden').length, 3, 'after the pause the logo is asked for again');
  assert.deepEqual(Array.from(u.gedruckt[3].bytes).slice(7, 10), MITTE, 'and prints');
  assert.deepEqual(u.konsole.texte('warn'), [
    `Logo wird nicht gedruckt (${URL}): Logo konnte nicht geladen werden (HTTP 404).`,
    'Logo wird nicht gedruckt (https://dienst.example/anderes.png): Logo konnte nicht geladen werden (HTTP 404).',
  ]);
});

test('a logo that does not come in time leaves the receipt without it, and receipts in the next 10 minutes do not wait for it', async () => {
  const u = umgebungMitLogo({ antwort: haengt() });
  let fertig = false;
  const erster = bonsEinreihen(bestellung({ id: 'a' }), 'R', E).then(() => { fertig = true; });
  await ruhe();
  assert.equal(fertig, false, 'the receipt waits for the logo first');
  await u.laufen(LOGO_WARTEN_MS);
  await erster;
  assert.deepEqual(Array.from(u.gedruckt[0].bytes), ohneLogo());

  await bonsEinreihen(bestellung({ id: 'b' }), 'R', E);
  assert.equal(u.gedruckt.length, 2, 'printed at once, without another wait');
  assert.equal(u.bruecke.befehle('logo_laden').length, 1, 'no second download of the same logo');
  assert.deepEqual(u.konsole.texte('warn'), [`Logo wird nicht gedruckt (${URL}): nicht innerhalb von 3 s geladen`]);
});

test('the counter test print without a printer fails at once, before any wait for the logo', async () => {
  const u = umgebungMitLogo({ antwort: haengt(), speicher: { drucker: '' } });
  await assert.rejects(testdruckDrucken('R', 80), { message: 'Kein Drucker eingerichtet (Einstellungen → Drucker).' });
  assert.equal(u.bruecke.befehle('logo_laden').length, 0);
});

test('the drawer pulse still finds a counter receipt behind its logo', async () => {
  const u = umgebungMitLogo({ optionen: { kassenlade: true } });
  await bonsEinreihen(bestellung({ id: 'a' }), 'R', E);
  await testdruckDrucken('R', 80);

  const [bon, testdruck] = u.gedruckt.map((g) => Array.from(g.bytes));
  assert.deepEqual(bon.slice(-8), [...KASSENLADE, 0x1d, 0x56, 0x00]);
  assert.deepEqual(testdruck.slice(7, 10), MITTE, 'the test print carries the logo');
  assert.ok(!dokumentLesen(testdruck).some((t) => t.art === 'kassenlade'), 'but never the drawer pulse');
});

test('driver settlements and test prints carry the logo, kitchen tickets and kitchen test prints never', async () => {
  const u = umgebungMitLogo({ speicher: { kuechendrucker: KUECHE_WIN } });
  await bonsEinreihen(bestellung({ id: 'a' }), 'R', E);
  await fahrerAbrechnungDrucken('R', '2025-03-05', [], 58);
  await testdruckDrucken('R', 80);
  await testdruckDrucken('R', 80, 'kueche');

  const raster = (g) => dokumentLesen(g.bytes).filter((t) => t.art === 'raster').length;
  const art = (g) => `${g.befehl}:${dokumentLesen(g.bytes).find((t) => t.art === 'zeile')?.text.trim()}`;
  // The two targets print at the same time, so only the order within each printer is fixed.
  const gedruckt = u.gedruckt.map((g) => [art(g), raster(g)]).sort((x, y) => x[0].localeCompare(y[0]));
  assert.deepEqual(gedruckt, [
    ['drucken_netz:================================================', 1],
    ['drucken_netz:R', 1],
    ['drucken_netz:TESTDRUCK', 1],
    ['drucken_windows:KÜCHE', 0],
    ['drucken_windows:TESTDRUCK', 0],
  ]);
  assert.deepEqual(u.bruecke.befehle('logo_laden').map((a) => a.argumente.breitePunkte), [576, 384, 576]);
});
