// The restaurant's logo for the counter printer. The host turns the Service's logo address into a
// ready raster command and keeps it for the life of the program; here it is fetched for a print
// job, and the print step puts it in front of the document. A logo that cannot be had never holds
// a receipt back for long nor fails it: the receipt prints without it, and the reason is logged
// once per address.

import { umgebung } from '../station/umgebung.js';
import { fehlerText, hostBefehle } from '../station/host.js';
import { stationsZustand } from '../station/zustand.js';
import { zeichenProZeile } from '../bon/umbruch.js';
import { base64Dekodieren } from './base64.js';

/** How long a receipt waits for a logo that is still loading; the host keeps loading it. */
export const LOGO_WARTEN_MS = 3000;

/**
 * How long prints leave out a logo that failed or did not come in time: a logo host that hangs
 * would otherwise cost every receipt another wait (and the host another download).
 */
export const LOGO_PAUSE_MS = 10 * 60_000;

const RASTER = [/* GS v 0 */ 0x1d, 0x76, 0x30];
const NICHT_RECHTZEITIG = Symbol('nicht rechtzeitig');

/** Printable dots of the paper: 384 on 58 mm, 576 on 80 mm (and whatever else prints 48 characters). */
export function breitePunkte(papierbreite) {
  return zeichenProZeile(papierbreite) === 32 ? 384 : 576;
}

// Length of a complete GS v 0 command at `ab`, or 0 when there is none.
function rasterLaenge(bytes, ab) {
  if (!RASTER.every((b, i) => bytes[ab + i] === b)) return 0;
  const zeilenBytes = bytes[ab + 4] + 256 * bytes[ab + 5];
  const zeilen = bytes[ab + 6] + 256 * bytes[ab + 7];
  const laenge = 8 + zeilenBytes * zeilen;
  return zeilenBytes > 0 && zeilen > 0 && ab + laenge <= bytes.length ? laenge : 0;
}

// Keyed by address and width; a receipt that comes while the host still loads joins that call
// instead of tying up another of its worker threads.
const unterwegs = new Map();
const gemeldet = new Set();
// Address → the time until which prints go without that logo.
const pausiert = new Map();

function pausieren(url) {
  pausiert.set(url, umgebung.jetzt() + LOGO_PAUSE_MS);
}

function inPause(url) {
  const bis = pausiert.get(url);
  if (bis === undefined) return false;
  if (umgebung.jetzt() < bis) return true;
  pausiert.delete(url);
  return false;
}

// A slow logo and a failed one are told apart: the slow one may still fail later for its own reason.
function einmalMelden(art, url, text) {
  const schluessel = `${art} ${url}`;
  if (gemeldet.has(schluessel)) return;
  gemeldet.add(schluessel);
  umgebung.konsole.warn(`Logo wird nicht gedruckt (${url}): ${text}`);
}

async function rasterLaden(url, punkte) {
  try {
    const text = await hostBefehle.logoLaden(url, punkte);
    if (text === '') return null; // browser-only mode: no host, no logo
    const bytes = base64Dekodieren(String(text));
    if (rasterLaenge(bytes, 0) !== bytes.length) throw new Error('Antwort ist kein Rasterbild');
    pausiert.delete(url); // a slow logo that came in the end prints again at once
    return bytes;
  } catch (fehler) {
    einmalMelden('fehler', url, fehlerText(fehler));
    pausieren(url);
    return null;
  }
}

function rasterHolen(url, punkte) {
  const schluessel = `${punkte} ${url}`;
  let laden = unterwegs.get(schluessel);
  if (!laden) {
    laden = rasterLaden(url, punkte).finally(() => unterwegs.delete(schluessel));
    unterwegs.set(schluessel, laden);
  }
  return laden;
}

async function rechtzeitig(laden) {
  let timer;
  const frist = new Promise((fertig) => {
    timer = setTimeout(() => fertig(NICHT_RECHTZEITIG), LOGO_WARTEN_MS);
  });
  try {
    return await Promise.race([laden, frist]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * The address of the logo to print, or null when the print option `logo` is off, the Service
 * sent none or that logo is in its pause after a failure. A job that needs no logo skips the wait
 * for one altogether.
 * @param {{logo: boolean}} optionen this job's print options
 */
export function logoAdresse(optionen) {
  const url = stationsZustand.logoUrl;
  return url && optionen.logo && !inPause(url) ? url : null;
}

/**
 * The raster command of the logo at `url` for one print job, or null when it cannot be had
 * within the wait.
 * @param {string} url from `logoAdresse`
 * @param {number | null | undefined} papierbreite paper width in mm
 * @returns {Promise<Uint8Array | null>}
 */
export async function logoRaster(url, papierbreite) {
  const raster = await rechtzeitig(rasterHolen(url, breitePunkte(papierbreite)));
  if (raster !== NICHT_RECHTZEITIG) return raster;
  einmalMelden('frist', url, `nicht innerhalb von ${LOGO_WARTEN_MS / 1000} s geladen`);
  pausieren(url);
  return null;
}

/** Forgets loads in flight, logged addresses and paused logos (tests start from here). */
export function logoZuruecksetzen() {
  unterwegs.clear();
  gemeldet.clear();
  pausiert.clear();
}
