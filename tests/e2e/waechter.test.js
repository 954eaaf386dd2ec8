// A page whose script hangs is reloaded by the host's watchdog (a slow test: about 100 s).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sitzungStarten } from './hilfen/webdriver.js';
import { busnameVon, trayTitel } from './hilfen/programm.js';

const protokollzeile = 'Oberfläche reagiert nicht – wird neu geladen';

test('eine hängende Oberfläche wird nach 90 bis 105 s neu geladen', { timeout: 180000 }, async (t) => {
  const sitzung = await sitzungStarten();
  t.after(() => sitzung.beenden());
  const busname = await sitzung.warten(() => busnameVon(sitzung.programmPid()), { was: 'den Busnamen' });
  // The page reports its own tray state once after start; only then is a test text left alone.
  await sitzung.warten(async () => (await trayTitel(busname)) !== 'kellvio – startet …', {
    was: 'den ersten Tray-Stand der Seite',
  });
  // A tray text only this test sets: the reloaded page reports its own state and replaces it.
  assert.equal((await sitzung.hostBefehl('tray_status', { status: 'neu', text: 'Test hängt' })).ok, true);
  assert.equal(await trayTitel(busname), 'kellvio – Test hängt');
  assert.equal((await sitzung.hostBefehl('lebenszeichen')).ok, true);
  // The hang starts a moment later so that WebDriver still receives this script's answer.
  await sitzung.skript('setTimeout(() => { for (;;) {} }, 300); return null;');
  const beginn = Date.now();

  await sitzung.warten(async () => sitzung.treiber.stderrText.includes(protokollzeile), {
    grenzeMs: 120000, schrittMs: 250, was: 'die Protokollzeile des Wächters',
  });
  const sekunden = (Date.now() - beginn) / 1000;
  assert.ok(sekunden > 89 && sekunden < 107, `neu geladen nach ${sekunden} s`);

  // WebDriver drops its session with the terminated page; the host's tray shows the new page at work.
  await sitzung.warten(async () => (await trayTitel(busname)) !== 'kellvio – Test hängt', {
    grenzeMs: 20000, was: 'die neu geladene Seite',
  });
  assert.equal(sitzung.treiber.stderrText.split(protokollzeile).length - 1, 1, 'genau einmal neu geladen');
});
