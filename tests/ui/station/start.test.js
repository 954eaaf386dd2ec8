import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { testUmgebung, mikrotasks, naechsteAufgabe } from '../hilfen/umgebung.js';
import { umgebungSetzen } from '../../../ui/station/umgebung.js';
import { FalscheBruecke, fehlschlag } from '../hilfen/host.js';
import { FalscherWebSocket as WS } from '../hilfen/websocket.js';
import { stationAnhalten, stationStarten } from '../../../ui/station/start.js';
import { stationsZustand as z, zustandZuruecksetzen } from '../../../ui/station/zustand.js';
import { haken, hakenSetzen, hakenZuruecksetzen } from '../../../ui/station/haken.js';
import { verbindungBeenden } from '../../../ui/station/dienstzugang.js';

let umg;
let protokoll;

function vorbereiten({ speicher = {}, bruecke = new FalscheBruecke() } = {}) {
  umg = testUmgebung({ speicher, bruecke });
  zustandZuruecksetzen();
  hakenZuruecksetzen();
  protokoll = [];
  const merken = (name, ergebnis) => (...a) => {
    protokoll.push([name, ...a]);
    return ergebnis;
  };
  hakenSetzen({
    warteschlangeBeobachten: merken('warteschlangeBeobachten'),
    warteschlangeWiederherstellen: merken('warteschlangeWiederherstellen'),
    lautstaerkeAktualisieren: merken('lautstaerkeAktualisieren'),
    kasseStarten: merken('kasseStarten'),
    kassenSenden: merken('kassenSenden'),
    druckerPruefen: merken('druckerPruefen'),
    druckerWarnungPruefen: merken('druckerWarnungPruefen'),
    updatePruefen: merken('updatePruefen'),
    alarmAbgleichen: merken('alarmAbgleichen'),
    erinnerungPruefen: merken('erinnerungPruefen'),
  });
  // Every other seam is filled too, as ui/main.js fills them; an unfilled one stops the start.
  for (const name of Object.keys(haken)) if (haken[name] == null) hakenSetzen({ [name]: () => undefined });
  hakenSetzen({ ansichtZeichnen: () => protokoll.push(['neuZeichnen']) });
}

const GEKOPPELT = { kopplung: '{"apiUrl":"ws://127.0.0.1:9","restaurantName":"R","geraetName":"G"}' };

beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 1_700_000_000_000 }));
afterEach(() => {
  stationAnhalten();
  verbindungBeenden();
  mock.timers.reset();
});

function namen() {
  return protokoll.map(([n]) => n);
}

test('start without a pairing: pairing screen, no connection, heartbeats to the host go on', async () => {
  vorbereiten({ speicher: { app: '{"bildschirmAn":true}' } });
  await stationStarten();
  assert.equal(z.appVersion, '1.2.3');
  assert.equal(z.kopplung, null);
  assert.equal(WS.alle.length, 0);
  assert.deepEqual(namen().slice(0, 4), ['warteschlangeBeobachten', 'lautstaerkeAktualisieren', 'kasseStarten',
    'druckerPruefen']);
  assert.ok(namen().includes('neuZeichnen'));
  assert.deepEqual(umg.bruecke.befehle('wach_modus')[0].argumente, { bildschirm: true });
  assert.equal(umg.bruecke.befehle('lebenszeichen').length, 1);
  mock.timers.tick(30000);
  await mikrotasks();
  assert.equal(umg.bruecke.befehle('lebenszeichen').length, 4);
  assert.deepEqual(umg.bruecke.befehle('tray_status').map((a) => a.argumente),
    [{ status: 'getrennt', text: 'nicht eingerichtet' }]);
});

test('a failing version call keeps 0.1.0 and the connection announces "win-0.1.0"', async () => {
  const bruecke = new FalscheBruecke({ app_version: fehlschlag('kaputt') });
  bruecke.geheimnisse.set('geraeteschluessel', 'k');
  vorbereiten({ speicher: GEKOPPELT, bruecke });
  await stationStarten();
  assert.equal(z.appVersion, '0.1.0');
  WS.letzter.oeffnen();
  await mikrotasks();
  assert.equal(WS.letzter.typen('heartbeat')[0].appVersion, 'win-0.1.0');
});

test('paired start restores the print queue before connecting and copies the stored printers', async () => {
  const bruecke = new FalscheBruecke();
  bruecke.geheimnisse.set('geraeteschluessel', 'k');
  vorbereiten({
    speicher: { ...GEKOPPELT, drucker: '{"address":"win:Bon","name":"Bon"}', kuechendrucker: '{"address":"tcp:10.0.0.9:9100","name":"K"}', erinnert: '["x"]' },
    bruecke,
  });
  hakenSetzen({
    warteschlangeWiederherstellen: () => {
      protokoll.push(['warteschlangeWiederherstellen', WS.alle.length]);
    },
  });
  await stationStarten();
  assert.deepEqual(protokoll.find(([n]) => n === 'warteschlangeWiederherstellen'), ['warteschlangeWiederherstellen', 0]);
  assert.equal(WS.alle.length, 1);
  assert.equal(WS.letzter.url, 'ws://127.0.0.1:9/geraet?key=k');
  assert.deepEqual([z.drucker.printerAddress, z.drucker.printerName], ['win:Bon', 'Bon']);
  assert.deepEqual(z.kuechenDrucker, { address: 'tcp:10.0.0.9:9100', name: 'K' });
  assert.deepEqual([...z.erinnert], ['x']);
});

test('an unreadable key (locked keyring) is a start-up error and the stored pairing stays', async () => {
  const gesperrt = 'Der Schlüsselbund ist gesperrt – bitte entsperren und erneut versuchen';
  vorbereiten({ speicher: GEKOPPELT, bruecke: new FalscheBruecke({ geheimnis_lesen: fehlschlag(gesperrt) }) });
  const { app, dokument } = startfehlerDokument();
  umgebungSetzen({ dokument });
  await stationStarten();
  assert.equal(gezeigterStartfehler(app), `Der Geräteschlüssel konnte nicht gelesen werden: ${gesperrt}`);
  assert.equal(umg.speicher.getItem('kopplung'), GEKOPPELT.kopplung);
  assert.equal(umg.bruecke.befehle('geheimnis_schreiben').length, 0);
  assert.equal(WS.alle.length, 0);
});

test('a key read that waits for the keyring says so after 3 s, and the pairing is read once it answers', async () => {
  let freigeben;
  const bruecke = new FalscheBruecke({ geheimnis_lesen: () => new Promise((fertig) => (freigeben = fertig)) });
  vorbereiten({ speicher: GEKOPPELT, bruecke });
  const { app, dokument } = startfehlerDokument();
  umgebungSetzen({ dokument });
  const start = stationStarten();
  await mikrotasks(50);
  assert.equal(typeof freigeben, 'function', 'the key is being read');
  mock.timers.tick(2999);
  assert.equal(app.kinder.length, 0, 'nothing before 3 s');
  mock.timers.tick(1);
  const [block] = app.kinder;
  assert.equal(block?.className, 'startwarten');
  assert.equal(block.kinder[0].textContent, 'Schlüsselbund wird entsperrt');
  freigeben('k');
  await start;
  assert.equal(z.kopplung?.geraeteschluessel, 'k', 'still paired: the key was read, not forgotten');
  assert.equal(WS.alle.length, 1);
});

test('the "online" event starts the connection at once while a retry waits', async () => {
  const bruecke = new FalscheBruecke();
  bruecke.geheimnisse.set('geraeteschluessel', 'k');
  vorbereiten({ speicher: GEKOPPELT, bruecke });
  await stationStarten();
  for (let i = 0; i < 5; i++) {
    const n = WS.alle.length;
    WS.letzter.schliessen(1006);
    while (WS.alle.length === n) mock.timers.tick(500);
  }
  WS.letzter.schliessen(1006);
  const n = WS.alle.length;
  mock.timers.tick(29999);
  assert.equal(WS.alle.length, n, 'the next retry waits long');
  umg.online();
  assert.equal(WS.alle.length, n + 1);
});

test('timers run in their periods: register 30 s, printer at once and 30 s, volume 60 s, updates 60 s and 6 h', async () => {
  vorbereiten();
  let warnung = null;
  hakenSetzen({
    lautstaerkeWarnung: () => warnung,
    lautstaerkeAktualisieren: () => {
      protokoll.push(['lautstaerkeAktualisieren']);
      warnung = 'Achtung: Ton ist stumm – Bestellungen werden nicht gehört!';
    },
  });
  await stationStarten();
  protokoll.length = 0;
  warnung = null;
  const zaehlen = (name) => protokoll.filter(([n]) => n === name);
  mock.timers.tick(30000);
  await mikrotasks();
  assert.equal(zaehlen('kassenSenden').length, 1);
  assert.equal(zaehlen('druckerPruefen').length, 1);
  mock.timers.tick(30000);
  await naechsteAufgabe();
  assert.deepEqual(zaehlen('updatePruefen'), [['updatePruefen', false]]);
  assert.equal(zaehlen('lautstaerkeAktualisieren').length, 1);
  assert.ok(namen().includes('neuZeichnen'), 'a changed volume warning re-renders');
  mock.timers.tick(21_600_000 - 60000);
  await mikrotasks();
  assert.equal(zaehlen('updatePruefen').length, 2);
  assert.equal(zaehlen('kassenSenden').length, 720);
});

test('the station tick warns, re-renders once more after the warning ends, and reconciles the alarm', async () => {
  vorbereiten();
  let aktiv = true;
  hakenSetzen({
    verbindungsWarnungAktiv: () => aktiv,
    warntonSpielen: () => protokoll.push(['warntonSpielen']),
  });
  await stationStarten();
  await naechsteAufgabe();
  protokoll.length = 0;
  // The render the tick asks for follows its other steps, in a task of its own.
  mock.timers.tick(5000);
  await naechsteAufgabe();
  assert.deepEqual(namen(), ['warntonSpielen', 'erinnerungPruefen', 'alarmAbgleichen', 'neuZeichnen']);
  aktiv = false;
  protokoll.length = 0;
  mock.timers.tick(5000);
  await naechsteAufgabe();
  assert.deepEqual(namen(), ['erinnerungPruefen', 'alarmAbgleichen', 'neuZeichnen']);
  protokoll.length = 0;
  z.erinnerung = 'a';
  mock.timers.tick(5000);
  await naechsteAufgabe();
  assert.deepEqual(namen(), ['alarmAbgleichen', 'neuZeichnen'], 'a showing reminder is refreshed, not searched');
});

test('the window is kept on top every 3 s only while an order alarm rings', async () => {
  vorbereiten();
  await stationStarten();
  mock.timers.tick(3000);
  z.alarm = 'erinnerung';
  mock.timers.tick(3000);
  z.alarm = 'bestellung';
  mock.timers.tick(6000);
  await mikrotasks();
  assert.equal(umg.bruecke.befehle('fenster_oben_halten').length, 2);
});

test('a printer check that changes the problem re-renders', async () => {
  vorbereiten();
  hakenSetzen({ druckerPruefen: () => { z.druckerProblem = 'Papier leer'; } });
  await stationStarten();
  z.druckerProblem = null;
  mock.timers.tick(29999);
  await mikrotasks();
  await naechsteAufgabe();
  protokoll.length = 0;
  mock.timers.tick(1);
  await naechsteAufgabe();
  const druckerSchritte = () => namen().filter((n) => ['druckerWarnungPruefen', 'neuZeichnen'].includes(n));
  assert.deepEqual(druckerSchritte(), ['druckerWarnungPruefen', 'neuZeichnen']);
  protokoll.length = 0;
  mock.timers.tick(30000);
  await naechsteAufgabe();
  assert.ok(!namen().includes('neuZeichnen'), 'an unchanged problem does not re-render');
});

test('the print queue listener saves, checks the warning and renders', async () => {
  vorbereiten();
  let hoerer;
  hakenSetzen({
    warteschlangeBeobachten: (fn) => (hoerer = fn),
    warteschlangeSichern: () => protokoll.push(['warteschlangeSichern']),
  });
  await stationStarten();
  await naechsteAufgabe();
  protokoll.length = 0;
  hoerer();
  await naechsteAufgabe();
  assert.deepEqual(namen(), ['warteschlangeSichern', 'druckerWarnungPruefen', 'neuZeichnen']);
});

test('the register listener renders only on the settings screen', async () => {
  vorbereiten();
  let hoerer;
  hakenSetzen({ kasseStarten: async (fn) => (hoerer = fn) });
  await stationStarten();
  await naechsteAufgabe();
  protokoll.length = 0;
  hoerer();
  await naechsteAufgabe();
  assert.deepEqual(namen(), [], 'not on the order list');
  z.ansicht = 'einstellungen';
  hoerer();
  await naechsteAufgabe();
  assert.deepEqual(namen(), ['neuZeichnen']);
});

// A document with just the application area, enough for the start-up error display.
function startfehlerDokument() {
  const knoten = (tag) => ({
    tag, className: '', textContent: '', kinder: [], hoerer: {},
    append(...k) { this.kinder.push(...k); },
    replaceChildren(...k) { this.kinder = k; },
    addEventListener(art, fn) { this.hoerer[art] = fn; },
  });
  const app = knoten('div');
  return { app, dokument: { getElementById: (id) => (id === 'app' ? app : null), createElement: knoten } };
}

function gezeigterStartfehler(app) {
  const [block] = app.kinder;
  assert.equal(block?.className, 'startfehler');
  return block.kinder[1].textContent;
}

test('an error in the first render shows the start-up error display and the timers keep running', async () => {
  vorbereiten();
  const { app, dokument } = startfehlerDokument();
  umgebungSetzen({ dokument });
  const fehler = new Error('Renderer kaputt');
  hakenSetzen({ ansichtZeichnen: () => {
    throw fehler;
  } });
  await stationStarten();
  assert.ok(gezeigterStartfehler(app).startsWith('Renderer kaputt\n'));
  assert.ok(umg.konsole.texte('error').includes('Die App konnte nicht starten'));
  const vorher = umg.bruecke.befehle('lebenszeichen').length;
  hakenSetzen({ ansichtZeichnen: null });
  mock.timers.tick(10000);
  assert.equal(umg.bruecke.befehle('lebenszeichen').length, vorher + 1);
});

test('an unfilled seam stops the start with a message naming it', async () => {
  vorbereiten();
  const { app, dokument } = startfehlerDokument();
  umgebungSetzen({ dokument });
  hakenSetzen({ alarmAbgleichen: null, kassenSenden: null });
  await stationStarten();
  assert.ok(gezeigterStartfehler(app).startsWith('Programmteile fehlen: alarmAbgleichen, kassenSenden\n'));
  assert.equal(WS.alle.length, 0, 'nothing started');
});

test('the built-in start-up error display shows heading, message with stack, and reloads', async () => {
  const { startfehlerText, startfehlerZeigen } = await import('../../../ui/station/startfehler.js');
  const fehler = new Error('kaputt');
  assert.equal(startfehlerText(fehler), `kaputt\n${fehler.stack}`);
  assert.equal(startfehlerText('nur Text'), 'nur Text');
  const { app, dokument } = startfehlerDokument();
  const umgebung = testUmgebung({ dokument });
  startfehlerZeigen(fehler);
  const [block] = app.kinder;
  assert.equal(block.className, 'startfehler');
  const [titel, text, knopf] = block.kinder;
  assert.deepEqual([titel.tag, titel.textContent], ['h2', 'Die App konnte nicht starten']);
  assert.deepEqual([text.tag, text.textContent], ['pre', `kaputt\n${fehler.stack}`]);
  assert.deepEqual([knopf.textContent, knopf.className], ['Erneut versuchen', 'knopf-primaer']);
  knopf.hoerer.click();
  assert.equal(umgebung.neuGeladen.length, 1);
});
