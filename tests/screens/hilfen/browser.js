// Debian's Chromium driven by playwright-core, the Web UI served from loopback and the
// simulated Service on the other side. Nothing is downloaded; every page gets a fresh profile.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { dienstStarten } from '../../../sim/dienst/index.js';
import { uiServerStarten } from './ui-server.js';

export const CHROMIUM = process.env.KELLVIO_CHROMIUM ?? '/usr/bin/chromium';
const ARGUMENTE = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export const ARTEFAKTE = path.join(process.env.KELLVIO_ARTEFAKTE ?? path.resolve('tests/artefakte'), 'screens');

export function browserStarten() {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: ARGUMENTE });
}

/**
 * One browser, one UI server and one simulated Service for a test file. Each test opens its
 * own station (fresh context: empty local storage).
 */
export async function umgebungStarten() {
  const [browser, ui, dienst] = await Promise.all([browserStarten(), uiServerStarten(), dienstStarten({ seed: 7 })]);
  return {
    browser,
    ui,
    dienst,
    async beenden() {
      await Promise.allSettled([browser.close(), ui.close(), dienst.close()]);
    },
  };
}

/**
 * Opens the station in a fresh context. `gekoppelt`: starts already paired with a device key of
 * the simulator. `uhr`: installs Playwright's clock before the page loads (time flows on by
 * itself until a test moves it).
 * @returns {Promise<{seite: import('playwright-core').Page, kontext: object, fehler: string[], dialoge: string[]}>}
 */
export async function stationOeffnen(u, { gekoppelt = false, uhr = false, breite = 1280, hoehe = 900, dialog = true } = {}) {
  const kontext = await u.browser.newContext({ viewport: { width: breite, height: hoehe }, locale: 'de-DE',
    timezoneId: 'Europe/Berlin' });
  const seite = await kontext.newPage();
  const fehler = [];
  const dialoge = [];
  seite.on('pageerror', (f) => fehler.push(String(f?.stack ?? f)));
  seite.on('console', (m) => {
    if (m.type() === 'error') fehler.push(m.text());
  });
  seite.on('dialog', async (d) => {
    dialoge.push(d.message());
    if (dialog) await d.accept();
    else await d.dismiss();
  });
  if (gekoppelt) {
    const schluessel = u.dienst.geraetAnlegen('PC Kasse');
    const kopplung = JSON.stringify({ apiUrl: u.dienst.url, restaurantName: 'Pizzeria Bella Napoli', geraetName: 'PC Kasse' });
    await kontext.addInitScript(([k, s]) => {
      if (localStorage.getItem('kopplung') == null) {
        localStorage.setItem('kopplung', k);
        localStorage.setItem('geheim:geraeteschluessel', s);
      }
    }, [kopplung, schluessel]);
  }
  if (uhr) await seite.clock.install();
  const ab = u.dienst.verbindungsZaehler;
  await seite.goto(`${u.ui.url}/index.html?dienst=${encodeURIComponent(u.dienst.url)}`);
  if (gekoppelt) {
    await u.dienst.warteAufVerbindung({ ab });
    await seite.locator('.status-punkt.verbunden').waitFor();
  }
  return { seite, kontext, fehler, dialoge };
}

/** Saves a screenshot of the page as a test artefact. */
export async function bildSichern(seite, name) {
  mkdirSync(ARTEFAKTE, { recursive: true });
  await seite.screenshot({ path: path.join(ARTEFAKTE, `${name}.png`) });
}

/** Calls a function inside the page with the station's live modules (same instances as the app). */
export function imModul(seite, fn, arg) {
  return seite.evaluate(async ([quelle, a]) => {
    const module = {
      zustand: await import('/station/zustand.js'),
      warteschlange: await import('/druck/warteschlange.js'),
    };
    // eslint-disable-next-line no-new-func
    return new Function('m', 'a', `return (${quelle})(m, a);`)(module, a);
  }, [fn.toString(), arg]);
}
