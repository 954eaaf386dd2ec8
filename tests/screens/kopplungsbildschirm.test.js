// The pairing screen in Chromium against the simulated Service.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { TEXT_CODE_FALSCH } from '../../sim/dienst/index.js';
import { warteBis } from '../ui/hilfen/warten.js';
import { bildSichern, stationOeffnen, textVon, umgebungStarten, warteAufText } from './hilfen/browser.js';

let u;
before(async () => {
  u = await umgebungStarten();
});
after(() => u?.beenden());

test('Koppeln: kurzer Code wird abgewiesen, falscher Code zeigt den Text des Dienstes, der richtige koppelt', async (t) => {
  const { seite, dienst, fehler } = await stationOeffnen(u, t);
  const code = seite.locator('.code-eingabe');
  await bildSichern(seite, 'kopplung');

  // Pasting "123 456" into the 6-character field leaves "123 45": five digits.
  await code.focus();
  await seite.keyboard.insertText('123 456');
  assert.equal(await code.inputValue(), '123 45');
  await seite.getByRole('button', { name: 'Verbinden' }).click();
  await warteAufText(seite, 'p.fehler', 'Bitte den 6-stelligen Code eingeben.');

  // Enter in the code field runs the same check.
  await code.fill('12345');
  await code.press('Enter');
  await warteAufText(seite, 'p.fehler', 'Bitte den 6-stelligen Code eingeben.');
  assert.equal(dienst.kopplungsAnfragen.length, 0, 'ein unvollständiger Code wird nicht gesendet');

  // A code the Service does not know: its own text, the typed values stay.
  await code.fill('000000');
  await seite.getByLabel('Name des PCs').fill('Theke');
  await code.press('Enter');
  await warteAufText(seite, 'p.fehler', TEXT_CODE_FALSCH);
  assert.equal(await code.inputValue(), '000000');
  assert.equal(await seite.getByLabel('Name des PCs').inputValue(), 'Theke');
  assert.equal(await seite.getByRole('button', { name: 'Verbinden' }).isEnabled(), true);
  await bildSichern(seite, 'kopplung-fehler');

  // The demo hands its own address over; blanks typed around it do not count.
  await seite.getByText('Erweitert: Server-Adresse').click();
  const server = seite.getByLabel('Server-Adresse');
  assert.equal(await server.inputValue(), dienst.url);
  await server.fill(`  ${dienst.url}  `);

  await code.fill(dienst.codeAusgeben());
  await seite.getByRole('button', { name: 'Verbinden' }).click();
  await seite.locator('header.kopf').waitFor();
  assert.equal(await textVon(seite, 'header.kopf h1'), 'Pizzeria Bella Napoli');
  await seite.locator('.status-punkt.verbunden').waitFor();
  const anfrage = dienst.kopplungsAnfragen.at(-1);
  assert.equal(anfrage.name, 'Theke');
  assert.match(anfrage.appVersion, /^win-/);
  assert.deepEqual(
    await seite.evaluate(() => JSON.parse(localStorage.getItem('kopplung'))),
    { apiUrl: dienst.url, restaurantName: 'Pizzeria Bella Napoli', geraetName: 'Theke' },
  );
  await warteAufText(seite, '.leer', 'Bereit – warte auf Bestellungen …');
  await bildSichern(seite, 'bereit');

  // Removed in the dashboard: back to the pairing screen, the notice in red, nothing else.
  dienst.entfernen();
  await warteAufText(seite, 'p.fehler', 'Dieser PC wurde im Dashboard entfernt. Bitte neu verbinden.');
  assert.equal(await seite.locator('header.kopf').count(), 0);
  assert.equal(await seite.locator('p.fehler').evaluate((e) => getComputedStyle(e).color), 'rgb(220, 38, 38)');

  // While a pairing request runs the button is disabled and Enter sends nothing more, even
  // across a render; a Service that has gone away is "nicht erreichbar".
  dienst.kopplungSetzen('nie');
  const knopf = seite.getByRole('button', { name: 'Verbinden' });
  await code.fill('123456');
  await code.press('Enter');
  await seite.waitForFunction(() => document.querySelector('.box button').disabled);
  await code.press('Enter');
  await seite.evaluate(async () => (await import('/station/zustand.js')).neuZeichnen());
  assert.equal(await knopf.isDisabled(), true);
  assert.equal(await code.inputValue(), '123456');
  const anfragen = dienst.kopplungsAnfragen.length;
  await dienst.close();
  await warteAufText(seite, 'p.fehler', 'Server nicht erreichbar – Internetverbindung prüfen.');
  assert.equal(await knopf.isEnabled(), true);
  assert.equal(anfragen, 3, 'falscher Code, richtiger Code, dann genau eine');
  assert.deepEqual(fehler, []);
});

test('eine Kopplungsanfrage ohne Antwort gibt nach 25 s mit „Server nicht erreichbar“ auf, der Knopf geht wieder', async (t) => {
  const { seite, dienst, fehler } = await stationOeffnen(u, t, { uhr: true });
  dienst.kopplungSetzen('nie');
  const knopf = seite.getByRole('button', { name: 'Verbinden' });
  await seite.locator('.code-eingabe').fill(dienst.codeAusgeben());
  await knopf.click();
  await warteBis(() => dienst.kopplungsAnfragen.length === 1, { text: 'Kopplungsanfrage' });
  await seite.waitForFunction(() => document.querySelector('.box button').disabled);
  await seite.clock.fastForward(24_000);
  assert.equal(await knopf.isDisabled(), true, 'vor der Frist wartet sie noch');
  await seite.clock.fastForward(1_000);
  await warteAufText(seite, 'p.fehler', 'Server nicht erreichbar – Internetverbindung prüfen.');
  assert.equal(await knopf.isEnabled(), true);
  assert.deepEqual(fehler, []);
});
