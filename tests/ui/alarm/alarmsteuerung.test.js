import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { station, aufraeumen, ticken, ruhe, bestellung, START, MINUTE, KUECHE } from '../hilfen/station.js';
import { fehlschlag } from '../hilfen/host.js';
import { FalscherWebSocket as WS } from '../hilfen/websocket.js';
import { stationsZustand as z } from '../../../ui/station/zustand.js';
import { stationStarten, stationsTakt } from '../../../ui/station/start.js';
import { hakenSetzen, haken } from '../../../ui/station/haken.js';
import { bonsEinreihen } from '../../../ui/druck/warteschlange.js';
import { druckerPruefen } from '../../../ui/druck/pruefung.js';
import { bestellungAblehnen, bestellungAnnehmen, ablehnGrundWaehlen } from '../../../ui/aktionen/aktionen.js';
import {
  alarmAbgleichen,
  tonEinstellungen,
  alarmNachstellen,
  dauerText,
  druckerWarnungPruefen,
  lautstaerkeAktualisieren,
  lautstaerkeWarnung,
  lautstaerkeWarnungZusatz,
  tonTesten,
  verbindungsWarnung,
  verbindungsWarnungAktiv,
  warntonSpielen,
} from '../../../ui/alarm/alarmsteuerung.js';

afterEach(aufraeumen);

test('loading the module fills the core\'s alarm, warning and reminder seams', () => {
  for (const name of ['alarmAbgleichen', 'warntonSpielen', 'verbindungsWarnungAktiv', 'druckerWarnungPruefen',
    'lautstaerkeAktualisieren', 'lautstaerkeWarnung', 'erinnerungPruefen', 'erinnerungBeenden']) {
    assert.equal(typeof haken[name], 'function', name);
  }
});

test('two new orders ring once; one accepted keeps ringing; both handled send alarm_stoppen exactly once', async () => {
  const s = station();
  const eins = bestellung({ createdAt: '2025-03-05T11:50:00.000Z' });
  const zwei = bestellung({ createdAt: '2025-03-05T11:51:00.000Z' });
  s.empfangen({ typ: 'bestellung', bestellung: eins });
  s.empfangen({ typ: 'bestellung', bestellung: zwei });
  await ruhe();
  assert.deepEqual(s.befehle('alarm_starten'),
    [{ ton: 'klassik', lautstaerke: 1, systemAnheben: true, nachVorne: true }]);

  const annehmen = bestellungAnnehmen(eins);
  await ruhe();
  s.antworten(s.letzte('status'), { ok: true, bestellung: { ...eins, status: 'ANGENOMMEN' } });
  await annehmen;
  assert.equal(z.alarm, 'bestellung');
  assert.equal(s.befehle('alarm_stoppen').length, 0);

  ablehnGrundWaehlen(zwei.id, 'geschlossen');
  const ablehnen = bestellungAblehnen(zwei);
  await ruhe();
  s.antworten(s.letzte('status'), { ok: true, bestellung: { ...zwei, status: 'ABGELEHNT' } });
  await ablehnen;
  stationsTakt();
  s.empfangen({ typ: 'hinweis', text: 'x' });
  await ruhe();
  assert.equal(s.befehle('alarm_stoppen').length, 1);
  assert.equal(s.befehle('alarm_starten').length, 1);
  assert.equal(z.alarm, null);
});

test('a failed alarm command is logged and not repeated until the wanted alarm changes', async () => {
  const s = station({ antworten: { alarm_starten: fehlschlag('Kein Audiogerät') }, bestellungen: [bestellung()] });
  await alarmAbgleichen();
  await alarmAbgleichen();
  assert.equal(s.befehle('alarm_starten').length, 1);
  assert.equal(z.alarm, 'bestellung');
  const zeile = s.konsole.zeilen.find((l) => l.stufe === 'error');
  assert.deepEqual([zeile.text, zeile.rest[0]], ['Alarm konnte nicht geschaltet werden', 'Kein Audiogerät']);
});

test('damaged sound settings fall back field by field, so the alarm still rings', async () => {
  const s = station({ speicher: { ton: '{"ton":5,"lautstaerke":"laut","systemAnheben":false}' }, bestellungen: [bestellung()] });
  await alarmAbgleichen();
  assert.deepEqual(s.befehle('alarm_starten'), [{ ton: 'klassik', lautstaerke: 1, systemAnheben: false, nachVorne: true }]);
});

test('a stored tone that is not one of the four rings as the default one', async () => {
  const s = station({ speicher: { ton: '{"ton":"hupe"}' }, bestellungen: [bestellung()] });
  await alarmAbgleichen();
  assert.equal(s.befehle('alarm_starten')[0].ton, 'klassik');
  assert.equal(tonEinstellungen().ton, 'klassik', 'and the settings show that one as chosen');
});

test('changed sound settings reach a ringing alarm without bringing the window forward', async () => {
  const s = station({ bestellungen: [bestellung()] });
  await alarmNachstellen();
  assert.equal(s.befehle('alarm_starten').length, 0, 'nothing while silent');
  await alarmAbgleichen();
  z.ton = { ton: 'glocke', lautstaerke: 0.4, systemAnheben: false };
  await alarmNachstellen();
  assert.deepEqual(s.befehle('alarm_starten').at(-1), { ton: 'glocke', lautstaerke: 0.4, systemAnheben: false, nachVorne: false });
});

test('the warning tone plays at most every 20 s, at least at 0.6, and never while an alarm rings', async () => {
  const s = station({ gekoppelt: false });
  z.ton.lautstaerke = 0.3;
  const gespielt = () => s.befehle('ton_abspielen').length;
  warntonSpielen();
  assert.deepEqual(s.befehle('ton_abspielen'), [{ ton: 'warnung', lautstaerke: 0.6, wiederholungen: 2 }]);
  await ticken(19999);
  warntonSpielen();
  assert.equal(gespielt(), 1);
  await ticken(1);
  z.alarm = 'erinnerung';
  warntonSpielen();
  assert.equal(gespielt(), 1, 'the alarm is louder');
  z.alarm = null;
  z.ton.lautstaerke = 0.9;
  warntonSpielen();
  assert.deepEqual(s.befehle('ton_abspielen').at(-1), { ton: 'warnung', lautstaerke: 0.9, wiederholungen: 2 });
});

test('the disconnection warning needs a pairing and more than 30 s without connection', () => {
  station({ gekoppelt: false });
  const faelle = [
    [true, 29000, false],
    [true, 30000, false],
    [true, 30001, true],
    [true, 31000, true],
    [true, null, false],
    [false, 31000, false],
  ];
  for (const [gekoppelt, seit, aktiv] of faelle) {
    z.kopplung = gekoppelt ? { apiUrl: 'ws://127.0.0.1:9' } : null;
    z.getrenntSeit = seit == null ? null : START - seit;
    assert.equal(verbindungsWarnungAktiv(), aktiv, `${gekoppelt} ${seit}`);
  }
});

test('the banner counts seconds below two minutes and rounded minutes from then on', () => {
  station({ gekoppelt: false });
  const faelle = [
    [31000, '31 Sekunden'],
    [119400, '119 Sekunden'],
    [119500, '2 Minuten'],
    [120000, '2 Minuten'],
    [149000, '2 Minuten'],
    [150000, '3 Minuten'],
    [3600000, '60 Minuten'],
  ];
  for (const [ms, text] of faelle) assert.equal(dauerText(ms), text, String(ms));
  z.kopplung = { apiUrl: 'ws://127.0.0.1:9' };
  z.getrenntSeit = START - 45000;
  assert.deepEqual(verbindungsWarnung(), {
    titel: 'Keine Verbindung – Bestellungen kommen nicht an!',
    zusatz: ' Seit 45 Sekunden. Internet bzw. Netzwerkkabel prüfen – die App verbindet sich automatisch neu.',
  });
});

test('the station tick warns after 30 s without connection: banner and tone, the tone throttled and silent under an alarm', async () => {
  const s = station({ gekoppelt: false, speicher: { kopplung: '{"apiUrl":"ws://127.0.0.1:9","restaurantName":"R","geraetName":"G"}' } });
  s.bruecke.geheimnisse.set('geraeteschluessel', 'k1');
  await stationStarten();
  await ruhe();
  const banner = [];
  hakenSetzen({ ansichtZeichnen: () => banner.push(verbindungsWarnung()?.zusatz ?? null) });
  z.getrenntSeit = START + 1000; // the socket never opens
  const toene = () => s.befehle('ton_abspielen').length;

  await ticken(30000);
  assert.equal(toene(), 0, '29 s: no warning yet');
  assert.deepEqual(banner, []);
  await ticken(5000);
  assert.equal(toene(), 1, '34 s: warning');
  assert.match(banner.at(-1), /^ Seit 34 Sekunden\./);
  // One tick at a time: each is a task of its own, as in the page, and draws once.
  for (let i = 0; i < 3; i++) await ticken(5000);
  assert.equal(toene(), 1, 'not again within 20 s');
  assert.equal(banner.length, 4, 'the banner is redrawn on every tick');
  await ticken(5000);
  assert.equal(toene(), 2, '20 s later');
  z.alarm = 'bestellung';
  z.bestellungen.set('n', bestellung({ id: 'n' }));
  await ticken(30000);
  assert.equal(toene(), 2, 'silent while an order alarm rings');

  WS.letzter.oeffnen();
  banner.length = 0;
  await ticken(5000);
  assert.equal(banner.at(-1), null, 'the banner is gone');
  const danach = banner.length;
  await ticken(5000);
  assert.equal(banner.length, danach, 'then the tick stops redrawing');
});

test('printer trouble warns at most every 120 s, counts the time under a ringing alarm, and re-arms on a new problem', async () => {
  const s = station({ gekoppelt: false, antworten: { drucker_pruefen_netz: fehlschlag('Papier leer') } });
  const toene = () => s.befehle('ton_abspielen').length;
  druckerWarnungPruefen();
  assert.equal(toene(), 0, 'no trouble, no tone');

  z.alarm = 'bestellung';
  await druckerPruefen();
  assert.equal(z.druckerProblem, 'Papier leer');
  druckerWarnungPruefen();
  assert.equal(toene(), 0, 'a problem arising under an order alarm gives no tone');
  z.alarm = null;
  await ticken(60000);
  druckerWarnungPruefen();
  assert.equal(toene(), 0, 'its time was noted all the same');
  await ticken(60000);
  druckerWarnungPruefen();
  assert.equal(toene(), 0, 'exactly 120 s is not more than 120 s');
  await ticken(1);
  druckerWarnungPruefen();
  assert.equal(toene(), 1);

  s.bruecke.antworte('drucker_pruefen_netz', null);
  await druckerPruefen();
  await ticken(25000);
  s.bruecke.antworte('drucker_pruefen_netz', fehlschlag('Deckel offen'));
  await druckerPruefen();
  druckerWarnungPruefen();
  assert.equal(toene(), 2, 'a new problem warns at once, 25 s after the last printer warning');
});

test('a failed print counts as printer trouble while it is still retried automatically', async () => {
  const s = station({ gekoppelt: false, speicher: { kuechendrucker: KUECHE } });
  s.bruecke.antworte('drucken_netz', fehlschlag('Drucker nicht erreichbar'));
  await bonsEinreihen(bestellung(), 'R', { printsEnabled: true, copies: 1 }, ['kueche']);
  druckerWarnungPruefen();
  assert.equal(s.befehle('ton_abspielen').length, 1);
  await ticken(30 * MINUTE);
  druckerWarnungPruefen();
  assert.equal(s.befehle('ton_abspielen').length, 1, 'an entry past its expiry window no longer warns');
});

test('the volume warning: the first rule that applies, with its follow-up sentence', () => {
  station({ gekoppelt: false });
  const ANHEBEN = ' Bei einer neuen Bestellung stellt die App den Ton automatisch lauter – trotzdem bitte prüfen.';
  const EINSCHALTEN = ' Bitte Windows-Lautstärke (unten rechts) einschalten.';
  const faelle = [
    [null, 1, true, 'Achtung: Kein Lautsprecher gefunden – Bestellungen werden nicht gehört!', EINSCHALTEN],
    [{ stumm: true, pegel: 0.8 }, 1, true, 'Achtung: Ton ist stumm – Bestellungen werden nicht gehört!', ANHEBEN],
    [{ stumm: false, pegel: 0.14 }, 0.1, true,
      'Achtung: Windows-Lautstärke ist sehr leise (14 %) – Bestellungen werden kaum gehört!', ANHEBEN],
    [{ stumm: false, pegel: 0.15 }, 1, false, null, EINSCHALTEN],
    [{ stumm: false, pegel: 0.15 }, 0.29, true, 'Achtung: Klingelton in der App ist sehr leise eingestellt.', ANHEBEN],
    [{ stumm: false, pegel: 0.9 }, 0.3, true, null, ANHEBEN],
  ];
  for (const [lautstaerke, app, systemAnheben, text, zusatz] of faelle) {
    z.lautstaerke = lautstaerke;
    z.ton = { ton: 'klassik', lautstaerke: app, systemAnheben };
    const name = JSON.stringify([lautstaerke, app, systemAnheben]);
    assert.equal(lautstaerkeWarnung(), text, name);
    assert.equal(lautstaerkeWarnungZusatz(), zusatz, name);
  }
});

test('on Linux the volume warning names the system volume in the panel, not Windows', () => {
  station({ gekoppelt: false });
  z.plattform = 'linux';
  z.ton = { ton: 'klassik', lautstaerke: 1, systemAnheben: false };
  z.lautstaerke = { stumm: false, pegel: 0.14 };
  assert.equal(lautstaerkeWarnung(), 'Achtung: Systemlautstärke ist sehr leise (14 %) – Bestellungen werden kaum gehört!');
  assert.equal(lautstaerkeWarnungZusatz(), ' Bitte die Systemlautstärke (Lautsprecher-Symbol in der Leiste) einschalten.');
});

test('re-reading the volume keeps the host\'s answer; no answer or a failure count as no speaker', async () => {
  const s = station({ gekoppelt: false });
  const faelle = [
    [{ stumm: false, pegel: 0.14 }, { stumm: false, pegel: 0.14 }],
    [{ stumm: true, pegel: 0.5 }, { stumm: true, pegel: 0.5 }],
    [null, null],
    [fehlschlag('PulseAudio nicht erreichbar'), null],
  ];
  for (const [antwort, erwartet] of faelle) {
    s.bruecke.antworte('lautstaerke_pruefen', antwort);
    await lautstaerkeAktualisieren();
    assert.deepEqual(z.lautstaerke, erwartet, JSON.stringify(antwort));
  }
  assert.ok(s.konsole.texte('warn').includes('Lautstärke nicht lesbar: PulseAudio nicht erreichbar'));
});

test('"Ton testen" plays the chosen tone once at the app volume, then reads the volume again', async () => {
  const s = station({ gekoppelt: false, antworten: { lautstaerke_pruefen: { stumm: true, pegel: 0.2 } } });
  z.ton = { ton: 'glocke', lautstaerke: 0.5, systemAnheben: true };
  await tonTesten();
  await ruhe();
  assert.deepEqual(s.bruecke.aufrufe.map((a) => a.befehl).filter((b) => b !== 'tray_status'),
    ['ton_abspielen', 'lautstaerke_pruefen']);
  assert.deepEqual(s.befehle('ton_abspielen'), [{ ton: 'glocke', lautstaerke: 0.5, wiederholungen: 1 }]);
  assert.deepEqual(z.lautstaerke, { stumm: true, pegel: 0.2 });
  assert.ok(s.renders.length > 0);
});
