// Debian's Chromium driven by playwright-core, the Web UI served from loopback and the
// simulated Service on the other side. Nothing is downloaded; every station gets a fresh
// browser context (empty local storage) and its own simulated Service.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { dienstStarten } from '../../../sim/dienst/index.js';
import { uiServerStarten } from '../../../sim/ui-server.js';
import { hostEinbauen } from './host.js';

export const CHROMIUM = process.env.KELLVIO_CHROMIUM ?? '/usr/bin/chromium';
const ARGUMENTE = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export const ARTEFAKTE = path.join(process.env.KELLVIO_ARTEFAKTE ?? path.resolve('tests/artefakte'), 'screens');

export function browserStarten() {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: ARGUMENTE });
}

/** One browser and one UI server for a test file. */
export async function umgebungStarten() {
  const [browser, ui] = await Promise.all([browserStarten(), uiServerStarten()]);
  return {
    browser,
    ui,
    async beenden() {
      await Promise.allSettled([browser.close(), ui.close()]);
    },
  };
}

/**
 * Opens a station with its own simulated Service; both end with the test.
 * `gekoppelt`: starts paired with a device key of the simulator. `uhr`: installs Playwright's
 * clock before the page loads (time flows on by itself until the test jumps it).
 * `bestellungen`: orders the Service holds before the station connects (they come with its greeting).
 * `host`: answers per command for a recording host behind the page's bridge (station.host);
 * without it the page runs in browser-only mode.
 * @param {import('node:test').TestContext} t
 */
export async function stationOeffnen(u, t, {
  gekoppelt = false, uhr = false, breite = 1280, hoehe = 900, bestellungen = [], host = null,
} = {}) {
  const dienst = await dienstStarten({ seed: 7 });
  const kontext = await u.browser.newContext({ viewport: { width: breite, height: hoehe }, locale: 'de-DE',
    timezoneId: 'Europe/Berlin' });
  t.after(async () => {
    await kontext.close();
    await dienst.close();
  });
  const seite = await kontext.newPage();
  const station = { seite, kontext, dienst, fehler: [], dialoge: [], dialogAntwort: true, host: null };
  if (host) station.host = await hostEinbauen(kontext, host);
  seite.on('pageerror', (f) => station.fehler.push(String(f?.stack ?? f)));
  seite.on('console', (m) => {
    // Refused requests show up as "Failed to load resource"; the tests check those answers themselves.
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) station.fehler.push(m.text());
  });
  seite.on('dialog', async (d) => {
    station.dialoge.push(d.message());
    if (station.dialogAntwort) await d.accept();
    else await d.dismiss();
  });
  for (const b of bestellungen) dienst.bestellungen.set(b.id, b);
  if (gekoppelt) {
    const schluessel = dienst.geraetAnlegen('PC Kasse');
    station.host?.geheimnisse.set('geraeteschluessel', schluessel);
    const kopplung = JSON.stringify({ apiUrl: dienst.url, restaurantName: 'Pizzeria Bella Napoli', geraetName: 'PC Kasse' });
    await kontext.addInitScript(([k, s]) => {
      if (localStorage.getItem('kopplung') == null) {
        localStorage.setItem('kopplung', k);
        localStorage.setItem('geheim:geraeteschluessel', s);
      }
    }, [kopplung, schluessel]);
  }
  if (uhr) await seite.clock.install();
  const ab = dienst.verbindungsZaehler;
  await seite.goto(`${u.ui.url}/index.html?dienst=${encodeURIComponent(dienst.url)}`);
  if (gekoppelt) {
    await dienst.warteAufVerbindung({ ab });
    await seite.locator('.status-punkt.verbunden').waitFor();
  } else {
    await seite.locator('.code-eingabe').waitFor();
  }
  return station;
}

/** Saves a screenshot of the page as a test artefact. */
export async function bildSichern(seite, name) {
  mkdirSync(ARTEFAKTE, { recursive: true });
  await seite.screenshot({ path: path.join(ARTEFAKTE, `${name}.png`) });
}

/** The visible text of the first element matching `auswahl`, with runs of blanks made one. */
export async function textVon(seite, auswahl) {
  return (await seite.locator(auswahl).first().innerText()).replace(/\s+/g, ' ').trim();
}

/** Waits until the element's visible text contains `text`. */
export async function warteAufText(seite, auswahl, text, zeit = 10000) {
  await seite.locator(auswahl).filter({ hasText: text }).first().waitFor({ timeout: zeit });
}
