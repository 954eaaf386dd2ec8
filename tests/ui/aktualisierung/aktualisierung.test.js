import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { testUmgebung, mikrotasks, naechsteAufgabe } from '../hilfen/umgebung.js';
import { FalscheBruecke, fehlschlag, haengt } from '../hilfen/host.js';
import { stationAnhalten, stationStarten } from '../../../ui/station/start.js';
import { stationsZustand as z, zustandZuruecksetzen } from '../../../ui/station/zustand.js';
import { haken, hakenSetzen, hakenZuruecksetzen } from '../../../ui/station/haken.js';
import { updateInstallieren, updatePruefen } from '../../../ui/aktualisierung/index.js';

const ANGEBOT = { version: '1.3.0', currentVersion: '1.2.3', date: '2026-12-01T10:00:00Z', body: 'Neu', rawJson: {} };
const STUNDE = 3_600_000;

let umg;
let renders;

function vorbereiten({ antworten = {}, bestaetigen = true, imHost = true } = {}) {
  umg = testUmgebung({ bruecke: imHost ? new FalscheBruecke(antworten) : null, bestaetigen });
  zustandZuruecksetzen();
  renders = [];
  // The rest of the program stays out of these flows: every other seam is a no-op.
  hakenZuruecksetzen();
  hakenSetzen({
    updatePruefen,
    updateInstallieren,
    ansichtZeichnen: (zustand) => renders.push({ update: zustand.update, laeuft: zustand.updateLaeuft }),
  });
  for (const name of Object.keys(haken)) if (haken[name] == null) hakenSetzen({ [name]: () => undefined });
}

const pruefungen = () => umg.bruecke.befehle('update_pruefen').length;

beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 1_700_000_000_000 }));
afterEach(() => {
  stationAnhalten();
  mock.timers.reset();
});

test('the station checks 60 s after start and then every 6 h, silently', async () => {
  vorbereiten({ antworten: { update_pruefen: null } });
  await stationStarten();
  mock.timers.tick(59_999);
  await mikrotasks();
  assert.equal(pruefungen(), 0);
  mock.timers.tick(1);
  await mikrotasks();
  assert.equal(pruefungen(), 1);
  mock.timers.tick(6 * STUNDE - 60_000);
  await mikrotasks();
  assert.equal(pruefungen(), 2, 'the 6-hour interval runs from the start');
  mock.timers.tick(6 * STUNDE);
  await mikrotasks();
  assert.equal(pruefungen(), 3);
  assert.equal(z.meldung, null, 'a scheduled check that finds nothing says nothing');
});

test('an offer is kept in update and rendered; a later check without one clears it', async () => {
  vorbereiten({ antworten: { update_pruefen: ANGEBOT } });
  await updatePruefen(false);
  assert.deepEqual(z.update, ANGEBOT);
  await naechsteAufgabe();
  assert.deepEqual(renders.at(-1).update, ANGEBOT);
  umg.bruecke.antworte('update_pruefen', null);
  await updatePruefen(false);
  assert.equal(z.update, null);
});

test('asked for: "Die App ist aktuell." for 5 s, and a failure for 8 s', async () => {
  vorbereiten({ antworten: { update_pruefen: null } });
  await updatePruefen(true);
  assert.equal(z.meldung, 'Die App ist aktuell.');
  mock.timers.tick(4_999);
  assert.equal(z.meldung, 'Die App ist aktuell.');
  mock.timers.tick(1);
  assert.equal(z.meldung, null);

  umg.bruecke.antworte('update_pruefen', fehlschlag('Updates sind in diesem Build nicht eingerichtet.'));
  await updatePruefen(true);
  assert.equal(z.meldung, 'Update-Prüfung fehlgeschlagen: Updates sind in diesem Build nicht eingerichtet.');
  mock.timers.tick(7_999);
  assert.notEqual(z.meldung, null);
  mock.timers.tick(1);
  assert.equal(z.meldung, null);
});

test('a scheduled check that fails keeps the offer, shows nothing and leaves a console line', async () => {
  vorbereiten({ antworten: { update_pruefen: ANGEBOT } });
  await updatePruefen(false);
  umg.bruecke.antworte('update_pruefen', fehlschlag('Der Update-Server antwortet nicht'));
  await updatePruefen(false);
  assert.deepEqual(z.update, ANGEBOT);
  assert.equal(z.meldung, null);
  assert.ok(umg.konsole.zeilen.some((zeile) => zeile.stufe === 'warn' && zeile.text === 'Update-Prüfung fehlgeschlagen'
    && zeile.rest[0] === 'Der Update-Server antwortet nicht'));
});

test('outside the host nothing is checked', async () => {
  vorbereiten({ imHost: false });
  await updatePruefen(true);
  assert.equal(z.update, null);
  assert.equal(z.meldung, null);
});

test('install: the offered version is installed, then the program restarts', async () => {
  vorbereiten({ antworten: { update_pruefen: ANGEBOT, neu_starten: haengt() } });
  await updatePruefen(false);
  updateInstallieren();
  assert.equal(z.updateLaeuft, true);
  await naechsteAufgabe();
  assert.equal(renders.at(-1).laeuft, true, 'the banner turns to "Update wird installiert …" while it runs');
  await mikrotasks();
  assert.deepEqual(umg.bruecke.befehle('update_installieren')[0].argumente, { version: '1.3.0' });
  assert.equal(umg.bruecke.befehle('neu_starten').length, 1);
  assert.deepEqual(umg.bestaetigungen, [], 'no question without new orders');
  await updateInstallieren();
  assert.equal(umg.bruecke.befehle('update_installieren').length, 1, 'a second click while it runs does nothing');
});

test('a failed install or restart shows "Update fehlgeschlagen: …" for 10 s and offers again', async () => {
  for (const [befehl, text] of [['update_installieren', 'Die Signatur des Updates ist ungültig'],
    ['neu_starten', 'Neustart fehlgeschlagen: Permission denied']]) {
    vorbereiten({ antworten: { update_pruefen: ANGEBOT, [befehl]: fehlschlag(text) } });
    await updatePruefen(false);
    await updateInstallieren();
    assert.equal(z.updateLaeuft, false);
    assert.deepEqual(z.update, ANGEBOT, 'the banner offers the update again');
    assert.equal(z.meldung, `Update fehlgeschlagen: ${text}`);
    mock.timers.tick(9_999);
    assert.notEqual(z.meldung, null);
    mock.timers.tick(1);
    assert.equal(z.meldung, null);
  }
});

test('with new orders waiting the question comes first; "Abbrechen" leaves everything', async () => {
  vorbereiten({ antworten: { update_pruefen: ANGEBOT }, bestaetigen: false });
  z.bestellungen.set('b1', { id: 'b1', status: 'NEU', createdAt: '2026-12-01T10:00:00Z' });
  await updatePruefen(false);
  await naechsteAufgabe();
  const vorher = renders.length;
  await updateInstallieren();
  await naechsteAufgabe();
  assert.deepEqual(umg.bestaetigungen,
    ['Es gibt noch neue Bestellungen. Trotzdem jetzt aktualisieren? Die App startet dabei neu.']);
  assert.equal(umg.bruecke.befehle('update_installieren').length, 0);
  assert.equal(z.updateLaeuft, false);
  assert.deepEqual(z.update, ANGEBOT);
  assert.equal(renders.length, vorher);
});

test('without an offer, or while installing, a check or install does nothing', async () => {
  vorbereiten({ antworten: { update_pruefen: ANGEBOT } });
  await updateInstallieren();
  assert.equal(umg.bruecke.befehle('update_installieren').length, 0);
  await updatePruefen(false);
  z.updateLaeuft = true;
  await updatePruefen(true);
  assert.equal(pruefungen(), 1, 'no check while the install runs');
});
