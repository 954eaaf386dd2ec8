// The frame in Chromium: the disconnection banner over a faked clock, the printer banner built
// from the real print queue, and the typing exception of the renderer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { bildSichern, stationOeffnen, textVon, umgebungStarten, warteAufText } from './hilfen/browser.js';
import { lieferung, inMinuten } from './hilfen/bestellungen.js';

let u;
before(async () => {
  u = await umgebungStarten();
});
after(() => u?.beenden());

test('Verbindungsleiste erst nach mehr als 30 s, mit Sekunden und dann Minuten', async (t) => {
  const { seite, dienst } = await stationOeffnen(u, t, { gekoppelt: true, uhr: true });
  dienst.verbindungenAnnehmen(false);
  dienst.abbrechen();
  await seite.locator('.status-punkt.getrennt, .status-punkt.verbinde').first().waitFor();
  const leiste = seite.locator('.warnleiste.rot', { hasText: 'Keine Verbindung' });

  await seite.clock.fastForward(25000);
  assert.equal(await leiste.count(), 0, 'nach 25 s noch keine Leiste');
  await seite.clock.fastForward(6000);
  await leiste.waitFor();
  const text = await textVon(seite, '.warnleiste.rot');
  assert.match(text, /^Keine Verbindung – Bestellungen kommen nicht an! Seit 3[1-6] Sekunden\. Internet bzw\. Netzwerkkabel prüfen – die App verbindet sich automatisch neu\. Jetzt neu verbinden$/);
  assert.equal(await leiste.getAttribute('role'), 'alert');
  assert.equal(await textVon(seite, 'header .verbindung'), await seite.locator('.status-punkt.verbinde').count()
    ? 'Verbinde …' : 'Keine Verbindung');
  await bildSichern(seite, 'verbindung-weg');

  await seite.clock.fastForward(90000);
  await warteAufText(seite, '.warnleiste.rot', 'Seit 2 Minuten.');

  dienst.verbindungenAnnehmen(true);
  await seite.getByRole('button', { name: 'Jetzt neu verbinden' }).click();
  await seite.locator('.status-punkt.verbunden').waitFor();
  await leiste.waitFor({ state: 'detached' });
});

async function einreihen(seite, ziele) {
  await seite.evaluate(async (liste) => {
    const w = await import('/druck/warteschlange.js');
    let n = 0;
    for (const ziel of liste) {
      n += 1;
      const b = { id: `druck-${ziel}-${n}`, number: 3000 + n, status: 'ANGENOMMEN', type: 'ABHOLUNG',
        createdAt: new Date().toISOString(), customerName: 'Test', customerPhone: '1', items: [], totalCents: 100 };
      await w.bonsEinreihen(b, 'Pizzeria', { printsEnabled: true, copies: 1, paperWidth: 80 }, [ziel]);
    }
  }, ziele);
}

test('Druckerleiste: Zahlen, Grund, ältere Bons, Druckerproblem und Verwerfen', async (t) => {
  const station = await stationOeffnen(u, t, { gekoppelt: true, uhr: true });
  const { seite, dialoge } = station;
  const leiste = seite.locator('.warnleiste.rot', { hasText: 'DRUCKER' });

  // No printer is set up in this browser, so every job fails with the queue's own text; no
  // printer check can end that, so the banner points to the settings instead of promising a reprint.
  await einreihen(seite, ['theke', 'kueche']);
  await leiste.waitFor();
  assert.equal(await textVon(seite, '.warnleiste.rot strong'), 'DRUCKER: 1 Bon und 1 Küchenbon nicht gedruckt!');
  assert.equal(await leiste.locator('span').innerText(), 'Kein Drucker eingerichtet (Einstellungen → Drucker). · ' +
    'wird nachgedruckt, sobald in den Einstellungen ein Drucker eingerichtet ist');
  assert.deepEqual(await leiste.locator('button').allInnerTexts(), ['Drucker einrichten', 'Jetzt erneut drucken', 'Verwerfen']);
  await bildSichern(seite, 'drucker-leiste');

  // A printer that went away (not a missing setup) keeps the promise of the automatic reprint.
  await seite.evaluate(async () => {
    const z = await import('/station/zustand.js');
    z.stationsZustand.druckerProblem = 'Drucker: Deckel offen.';
    z.neuZeichnen();
  });
  await warteAufText(seite, '.warnleiste.rot span',
    'Drucker: Deckel offen. · wird automatisch nachgedruckt, sobald der Drucker wieder bereit ist');
  await seite.evaluate(async () => {
    const z = await import('/station/zustand.js');
    z.stationsZustand.druckerProblem = null;
    z.neuZeichnen();
  });
  await leiste.getByRole('button', { name: 'Drucker einrichten' }).click();
  await seite.locator('.einstellungen').waitFor();
  await seite.getByRole('button', { name: '← Bestellungen' }).click();

  await seite.evaluate(async () => (await import('/druck/warteschlange.js')).warteschlangeVerwerfen());
  await leiste.waitFor({ state: 'detached' });
  await einreihen(seite, ['theke', 'theke']);
  await warteAufText(seite, '.warnleiste.rot strong', 'DRUCKER: 2 Bons nicht gedruckt!');

  // Past the counter's two-hour window the jobs print only on request; the check's problem text wins.
  await seite.clock.fastForward(121 * 60000);
  await seite.evaluate(async () => {
    const z = await import('/station/zustand.js');
    z.stationsZustand.druckerProblem = 'Papier leer';
    z.neuZeichnen();
  });
  await warteAufText(seite, '.warnleiste.rot span', 'Papier leer · 2 ältere nur auf Knopfdruck');

  station.dialogAntwort = false;
  await leiste.getByRole('button', { name: 'Verwerfen' }).click();
  assert.equal(dialoge.at(-1), 'Nicht gedruckte Bons verwerfen? Sie werden dann nicht mehr gedruckt.');
  assert.equal(await leiste.count(), 1, 'ohne Ja bleibt alles');
  station.dialogAntwort = true;
  await leiste.getByRole('button', { name: 'Verwerfen' }).click();
  const bereit = seite.locator('.warnleiste.rot', { hasText: 'Drucker nicht bereit: ' });
  await bereit.waitFor();
  assert.equal(await textVon(seite, '.warnleiste.rot'), 'Drucker nicht bereit: Papier leer Drucker prüfen');
  await bereit.getByRole('button', { name: 'Drucker prüfen' }).click();
  await seite.locator('.einstellungen').waitFor();
  await seite.getByRole('button', { name: '← Bestellungen' }).waitFor();
});

test('Tippausnahme: eine Statusänderung beim Tippen erneuert nur die Kopfleiste', async (t) => {
  const b = lieferung({ status: 'ANGENOMMEN', estimatedReadyAt: inMinuten(25) });
  const { seite, dienst } = await stationOeffnen(u, t, { gekoppelt: true, bestellungen: [b] });
  await seite.getByRole('button', { name: '⚙ Einstellungen' }).click();
  await seite.locator('.einstellungen').waitFor();
  const feld = seite.getByLabel('IP-Adresse des Druckers');
  await feld.click();
  await seite.keyboard.type('192.168.');

  dienst.statusAendern(b.id, 'UNTERWEGS');
  dienst.pauseSetzen(true);
  await seite.locator('header .abzeichen.pausiert').waitFor();
  assert.equal(await textVon(seite, 'header .abzeichen.pausiert'), 'PAUSIERT – Bestellseite nimmt nichts an');
  assert.equal(await feld.inputValue(), '192.168.');
  assert.equal(await feld.evaluate((f) => f === document.activeElement), true);
  await seite.keyboard.type('0.50');
  assert.equal(await feld.inputValue(), '192.168.0.50');

  // A new order is different: the pop-up must show, so the whole view is rebuilt.
  dienst.bestellungSenden(lieferung());
  await seite.locator('.popup.hinweisfenster').waitFor();
  assert.equal(await feld.evaluate((f) => f === document.activeElement), false);
  assert.equal(await textVon(seite, 'header .abzeichen.neu'), '1 neu');
});
