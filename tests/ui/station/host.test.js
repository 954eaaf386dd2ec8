import { test } from 'node:test';
import assert from 'node:assert/strict';
import { testUmgebung } from '../hilfen/umgebung.js';
import { befehlsvertrag, FalscheBruecke, fehlschlag } from '../hilfen/host.js';
import { hostAufruf, hostBefehle, imHost } from '../../../ui/station/host.js';

// method, arguments, host command, argument object the host reads, browser-only value
const TABELLE = [
  ['alarmStarten', ['klassik', 0.8, true, true], 'alarm_starten', { ton: 'klassik', lautstaerke: 0.8, systemAnheben: true, nachVorne: true }, undefined],
  ['alarmStoppen', [], 'alarm_stoppen', {}, undefined],
  ['tonAbspielen', ['warnung', 0.6, 2], 'ton_abspielen', { ton: 'warnung', lautstaerke: 0.6, wiederholungen: 2 }, undefined],
  ['tonAbspielen', ['glocke', 1], 'ton_abspielen', { ton: 'glocke', lautstaerke: 1, wiederholungen: 1 }, undefined],
  ['fensterNachVorne', [true], 'fenster_nach_vorne', { an: true }, undefined],
  ['fensterObenHalten', [], 'fenster_oben_halten', {}, undefined],
  ['lautstaerkePruefen', [], 'lautstaerke_pruefen', {}, { stumm: false, pegel: 0.5 }],
  ['wachModus', [false], 'wach_modus', { bildschirm: false }, undefined],
  ['druckerListe', [], 'drucker_liste', {},
    [{ name: 'Test-Bondrucker (Browser)', anschluss: 'USB001', standard: false, problem: null }]],
  ['druckenWindows', ['Bon', 'G0A='], 'drucken_windows', { name: 'Bon', daten: 'G0A=', kennung: null }, undefined],
  ['druckenWindows', ['Bon', 'G0A=', 'kueche-1/1'], 'drucken_windows', { name: 'Bon', daten: 'G0A=', kennung: 'kueche-1/1' }, undefined],
  ['druckenNetz', ['10.0.0.5', 9100, 'G0A='], 'drucken_netz', { host: '10.0.0.5', port: 9100, daten: 'G0A=' }, undefined],
  ['druckerPruefenWindows', ['Bon'], 'drucker_pruefen_windows', { name: 'Bon' }, undefined],
  ['druckerPruefenNetz', ['10.0.0.5', 9100], 'drucker_pruefen_netz', { host: '10.0.0.5', port: 9100 }, undefined],
  ['druckerSuchen', [9100], 'drucker_suchen', { port: 9100 }, []],
  ['tresiloAnfrage', ['127.0.0.1:47811', '/tresilo/v1/info', 'k', ''], 'tresilo_anfrage',
    { adresse: '127.0.0.1:47811', pfad: '/tresilo/v1/info', schluessel: 'k', inhalt: '' }, { status: 0, text: '' }],
  ['logoLaden', ['https://x/logo.png', 384], 'logo_laden', { url: 'https://x/logo.png', breitePunkte: 384 }, ''],
  ['geheimnisLesen', ['tresilo-schluessel'], 'geheimnis_lesen', { name: 'tresilo-schluessel' }, null],
  ['trayStatus', ['neu', '1 neue Bestellung(en)'], 'tray_status', { status: 'neu', text: '1 neue Bestellung(en)' }, undefined],
  ['lebenszeichen', [], 'lebenszeichen', {}, undefined],
  ['appVersion', [], 'app_version', {}, '0.1.0'],
  ['appPlattform', [], 'app_plattform', {}, 'windows'],
  ['autostartAktiv', [], 'autostart_aktiv', {}, false],
  ['autostartSetzen', [true], 'autostart_setzen', { an: true }, true],
  ['updatePruefen', [], 'update_pruefen', {}, null],
  ['updateInstallieren', ['1.3.0'], 'update_installieren', { version: '1.3.0' }, undefined],
  ['neuStarten', [], 'neu_starten', {}, undefined],
];

test('inside the host every method sends its command with exactly the listed argument keys', async () => {
  const bruecke = new FalscheBruecke({ app_version: '2.0.0' });
  testUmgebung({ bruecke });
  assert.equal(imHost(), true);
  for (const [methode, argumente, befehl, erwartet] of TABELLE) {
    bruecke.aufrufe.length = 0;
    await hostBefehle[methode](...argumente);
    assert.deepEqual(bruecke.aufrufe, [{ befehl, argumente: erwartet }], methode);
  }
  assert.equal(await hostBefehle.appVersion(), '2.0.0');
  assert.equal(Object.keys(hostBefehle).length, 26);
});

// What the host's argument reader accepts for each type name of the contract.
const TYPPRUEFUNG = {
  Text: (w) => typeof w === 'string',
  TextOderNull: (w) => w === null || typeof w === 'string',
  Wahrheitswert: (w) => typeof w === 'boolean',
  Zahl32: (w) => typeof w === 'number' && Number.isFinite(w),
  U16: (w) => Number.isInteger(w) && w >= 0 && w <= 0xffff,
  U32: (w) => Number.isInteger(w) && w >= 0 && w <= 0xffffffff,
  U64: (w) => Number.isInteger(w) && w >= 0,
};

test('every command hostBefehle sends is in the host\'s contract with exactly its keys and types', async () => {
  // geheimnisSchreiben keeps a browser-only path of its own (tested below); inside the host it
  // sends its command like every other method.
  const bruecke = new FalscheBruecke();
  testUmgebung({ bruecke });
  await hostBefehle.geheimnisSchreiben('geraeteschluessel', 'k');
  const gesendeteAufrufe = [...TABELLE.map(([methode, , befehl, argumente]) => [methode, befehl, argumente]),
    ...bruecke.aufrufe.map(({ befehl, argumente }) => ['geheimnisSchreiben', befehl, argumente])];
  const gesendet = new Set(gesendeteAufrufe.map(([, befehl]) => befehl));
  for (const [methode, befehl, argumente] of gesendeteAufrufe) {
    const erwartet = befehlsvertrag[befehl];
    assert.ok(erwartet, `${methode}: the host has no command „${befehl}“`);
    assert.deepEqual(Object.keys(argumente).sort(), Object.keys(erwartet).sort(), methode);
    for (const [schluessel, typ] of Object.entries(erwartet)) {
      assert.ok(TYPPRUEFUNG[typ](argumente[schluessel]), `${methode}: ${schluessel} must be ${typ}`);
    }
  }
  for (const befehl of Object.keys(befehlsvertrag)) assert.ok(gesendet.has(befehl), `no method sends „${befehl}“`);
});

test('the test bridge refuses a command the host does not have, as the host does', async () => {
  testUmgebung({ bruecke: new FalscheBruecke() });
  await assert.rejects(hostAufruf('gibt_es_nicht'), (fehler) => fehler === 'Unbekannter Befehl „gibt_es_nicht“');
});

test('in an ordinary browser every method logs and answers its substitute', async () => {
  const { konsole } = testUmgebung({ bruecke: null });
  assert.equal(imHost(), false);
  for (const [methode, argumente, befehl, , ersatz] of TABELLE) {
    konsole.leeren();
    assert.deepEqual(await hostBefehle[methode](...argumente), ersatz, methode);
    assert.equal(konsole.zeilen.length, 1, methode);
    assert.deepEqual([konsole.zeilen[0].stufe, konsole.zeilen[0].text], ['info', `[Browser] ${befehl}`]);
  }
  konsole.leeren();
  await hostBefehle.alarmStoppen();
  assert.deepEqual(konsole.zeilen[0].rest, [''], 'no arguments log as an empty text');
});

test('a host failure reaches the caller as the host\'s plain text', async () => {
  testUmgebung({ bruecke: new FalscheBruecke({ drucken_netz: fehlschlag('Drucker 10.0.0.5:9100 antwortet nicht') }) });
  await assert.rejects(hostBefehle.druckenNetz('10.0.0.5', 9100, ''), (fehler) => {
    assert.equal(fehler, 'Drucker 10.0.0.5:9100 antwortet nicht');
    return true;
  });
  testUmgebung({ bruecke: { postMessage: async () => { throw 'nur Text'; } } });
  await assert.rejects(hostAufruf('lebenszeichen'), (fehler) => fehler === 'nur Text');
});

test('secrets: local storage only in browser-only mode, and never in the console', async () => {
  const browser = testUmgebung({ bruecke: null });
  await hostBefehle.geheimnisSchreiben('geraeteschluessel', 'geheim-123');
  assert.equal(browser.speicher.getItem('geheim:geraeteschluessel'), 'geheim-123');
  assert.equal(await hostBefehle.geheimnisLesen('geraeteschluessel'), 'geheim-123');
  await hostBefehle.tresiloAnfrage('127.0.0.1', '/tresilo/v1/info', 'kassen-geheim', '');
  assert.ok(!JSON.stringify(browser.konsole.zeilen).includes('geheim-123'));
  assert.ok(!JSON.stringify(browser.konsole.zeilen).includes('kassen-geheim'));
  for (const leer of ['', null, undefined]) {
    browser.speicher.setItem('geheim:x', 'alt');
    await hostBefehle.geheimnisSchreiben('x', leer);
    assert.equal(browser.speicher.getItem('geheim:x'), null, `"${leer}" removes the entry`);
  }
  browser.speicher.voll = true;
  await assert.rejects(hostBefehle.geheimnisSchreiben('y', 'z'), (f) => f.startsWith('Geheimnis konnte nicht gespeichert werden'));

  const bruecke = new FalscheBruecke();
  const host = testUmgebung({ bruecke, speicher: { 'geheim:geraeteschluessel': 'aus dem Browser' } });
  await hostBefehle.geheimnisSchreiben('geraeteschluessel', 'im-host');
  assert.equal(host.speicher.getItem('geheim:geraeteschluessel'), 'aus dem Browser', 'inside the host nothing is written');
  assert.equal(host.speicher.schreibvorgaenge.length, 0);
  assert.equal(await hostBefehle.geheimnisLesen('geraeteschluessel'), 'im-host');
  assert.deepEqual(bruecke.befehle('geheimnis_schreiben')[0].argumente, { name: 'geraeteschluessel', wert: 'im-host' });
  await hostBefehle.geheimnisSchreiben('geraeteschluessel', undefined);
  assert.deepEqual(bruecke.befehle('geheimnis_schreiben')[1].argumente, { name: 'geraeteschluessel', wert: null });
});
