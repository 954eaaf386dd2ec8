// The real program under Xvfb: start, bridge, single instance, hiding, tray quit, storage.
import { test, describe, after } from 'node:test';
import assert from 'node:assert/strict';
import { sitzungStarten } from './hilfen/webdriver.js';
import {
  programmStarten, programmBeenden, fenster, fensterSchliessen, taste, trayMenueKlicken, warten,
} from './hilfen/programm.js';

describe('Host über WebDriver', () => {
  test('die Seite lädt und app_version kommt über die Brücke zurück', async (t) => {
    const sitzung = await sitzungStarten();
    t.after(() => sitzung.beenden());
    assert.equal(await sitzung.url(), 'kellvio://app/index.html');
    const version = await sitzung.hostBefehl('app_version');
    assert.equal(version.ok, true);
    assert.match(version.wert, /^\d+\.\d+\.\d+$/);
  });

  test('kaputte Brückennachrichten bekommen einen Fehler und der Host lebt weiter', async (t) => {
    const sitzung = await sitzungStarten();
    t.after(() => sitzung.beenden());
    const antworten = await sitzung.skriptAsync(`
      const fertig = arguments[0];
      const bruecke = window.webkit.messageHandlers.kellvio;
      const faelle = [42, 'app_version', null, {}, {befehl: 7}, {befehl: 'app_version', argumente: []},
                      {befehl: 'app_version', argumente: 'x'}, {befehl: 'tray_status', argumente: {status: 1}},
                      {befehl: 'Lebenszeichen'}];
      Promise.all(faelle.map((f) => bruecke.postMessage(f).then(() => 'ok', (e) => 'fehler:' + e.message)))
        .then(fertig);`);
    for (const antwort of antworten) assert.match(antwort, /^fehler:.+/);
    assert.match(antworten.at(-1), /Lebenszeichen/);
    assert.equal((await sitzung.hostBefehl('lebenszeichen')).ok, true);
  });

  test('localStorage übersteht einen Neustart', async () => {
    const erste = await sitzungStarten();
    const wert = `probe-${Date.now()}`;
    await erste.skript('localStorage.setItem("e2e-probe", arguments[0])', wert);
    await erste.beenden();
    const zweite = await sitzungStarten();
    try {
      assert.equal(await zweite.skript('return localStorage.getItem("e2e-probe")'), wert);
    } finally {
      await zweite.beenden();
    }
  });

  test('ein geschlossenes Fenster ist nur versteckt und seine Zeitgeber laufen ungebremst', async (t) => {
    const sitzung = await sitzungStarten();
    t.after(() => sitzung.beenden());
    await warten(async () => (await fenster('kellvio', { sichtbar: true })).length === 1, { was: 'das Fenster' });
    await fensterSchliessen('kellvio');
    await warten(async () => (await fenster('kellvio', { sichtbar: true })).length === 0, { was: 'das Verstecken' });
    // A hidden, throttled page would tick about every 2 s instead of every 500 ms.
    const ticks = await sitzung.skriptAsync(`
      const fertig = arguments[0];
      let n = 0;
      const uhr = setInterval(() => n++, 500);
      setTimeout(() => { clearInterval(uhr); fertig({n, hidden: document.hidden}); }, 6000);`);
    assert.ok(ticks.n >= 10, `nur ${ticks.n} Ticks in 6 s`);
    assert.equal((await sitzung.hostBefehl('lebenszeichen')).ok, true);
    assert.ok((await fenster('kellvio')).length >= 1, 'das Fenster besteht weiter');
  });
});

describe('Startadressen (--dienst, --drucker)', () => {
  test('Adressen auf diesem PC landen in der Startseite, im Kopplungsbildschirm und als Bondrucker', async (t) => {
    const dienst = 'ws://127.0.0.1:48123';
    const drucker = 'tcp:127.0.0.1:48124';
    const sitzung = await sitzungStarten({ argumente: ['--dienst', dienst, '--drucker', drucker] });
    t.after(async () => {
      await sitzung.skript('localStorage.clear(); return null;').catch(() => {});
      await sitzung.beenden();
    });
    const seite = `kellvio://app/index.html?dienst=${encodeURIComponent(dienst)}&drucker=${encodeURIComponent(drucker)}`;
    assert.equal(await sitzung.url(), seite);
    // A printer an earlier run stored would win over the address: start from empty storage.
    await sitzung.skript('localStorage.clear(); location.reload(); return null;');
    const gespeichert = await sitzung.warten(() => sitzung.skript('return localStorage.getItem("drucker")'),
      { was: 'den Bondrucker aus der Startadresse' });
    assert.deepEqual(JSON.parse(gespeichert), { address: drucker, name: 'Demo-Drucker (Simulator)' });
    const server = await sitzung.warten(
      () => sitzung.skript('return document.querySelector("input[name=server]")?.value ?? null'),
      { was: 'den Kopplungsbildschirm' });
    assert.equal(server, dienst);
  });

  test('eine Adresse außerhalb dieses PCs wird mit deutscher Meldung abgelehnt und nicht benutzt', async () => {
    for (const [option, adresse] of [['--dienst', 'ws://192.0.2.10:8080'], ['--drucker', 'tcp:192.0.2.10:9100']]) {
      const programm = programmStarten([option, adresse]);
      assert.deepEqual(await programm.ende, { code: 2, signal: null }, programm.stderr);
      assert.match(programm.stderr, new RegExp(`kellvio startet nicht: ${option} „${adresse}“ abgelehnt: .*nur Adressen auf diesem PC`));
      // Only shown windows count: GDK's hidden client-leader window, named after the program,
      // can outlive the process by a moment until the X server has taken in its disconnect.
      assert.deepEqual(await fenster('kellvio', { sichtbar: true }), [], 'es entsteht kein Fenster');
    }
  });
});

/** Clicks "Beenden …" in the tray and returns the window id of the question that opens. */
async function beendenFragen() {
  await trayMenueKlicken('Beenden …');
  const [frage] = await warten(async () => {
    const ids = await fenster('kellvio beenden', { sichtbar: true });
    return ids.length ? ids : undefined;
  }, { was: 'die Rückfrage' });
  return frage;
}

describe('Host als einzelnes Programm', () => {
  const laufende = [];
  after(() => Promise.all(laufende.map(programmBeenden)));

  test('ein zweiter Start endet mit 0 und holt das versteckte Fenster des ersten hervor', async () => {
    const erstes = programmStarten();
    laufende.push(erstes);
    await warten(async () => (await fenster('kellvio', { sichtbar: true })).length === 1, { was: 'das Fenster' });
    await fensterSchliessen('kellvio');
    await warten(async () => (await fenster('kellvio', { sichtbar: true })).length === 0, { was: 'das Verstecken' });

    const zweites = programmStarten(['--autostart']);
    assert.deepEqual(await zweites.ende, { code: 0, signal: null });
    await warten(async () => (await fenster('kellvio', { sichtbar: true })).length === 1, { was: 'das Hervorholen' });
    assert.equal(erstes.kind.exitCode, null, 'das erste Programm läuft weiter');
  });

  test('„Beenden …“ fragt nach: Abbrechen lässt es laufen, Beenden endet mit 0', async () => {
    const programm = laufende[0] ?? programmStarten();
    if (!laufende.includes(programm)) laufende.push(programm);
    await warten(async () => (await fenster('kellvio', { sichtbar: true })).length === 1, { was: 'das Fenster' });

    await taste(await beendenFragen(), 'alt+a');
    await warten(async () => (await fenster('kellvio beenden', { sichtbar: true })).length === 0, { was: 'Abbrechen' });
    assert.equal(programm.kind.exitCode, null);
    assert.equal((await fenster('kellvio', { sichtbar: true })).length, 1, 'das Fenster bleibt sichtbar');

    await taste(await beendenFragen(), 'alt+b');
    assert.deepEqual(await programm.ende, { code: 0, signal: null });
    assert.equal(programm.stderr, '', 'ein normaler Lauf schreibt keine Protokollzeilen');
  });

  // Logout, shutdown and service managers ask with SIGTERM; the program takes its own quit path
  // (alarm silent, volume back, receipts on their way handed over whole) instead of just dying.
  test('SIGTERM beendet über den eigenen Weg mit 0', async () => {
    const programm = programmStarten();
    laufende.push(programm);
    await warten(async () => (await fenster('kellvio', { sichtbar: true })).length === 1, { was: 'das Fenster' });
    programm.kind.kill('SIGTERM');
    assert.deepEqual(await programm.ende, { code: 0, signal: null });
    assert.equal(programm.stderr, 'SIGTERM: kellvio wird beendet\n');
  });
});
