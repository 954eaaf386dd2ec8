// The restaurant's logo at the top of counter receipts, test prints and driver settlements. The
// host turns the Service's logo address into a ready raster command and keeps it for the life of
// the program; here it only goes in front of the document, centred. A logo that cannot be had
// never holds a receipt back for long nor fails it: the receipt prints without it, and the reason
// is logged once per address.

import { umgebung } from '../station/umgebung.js';
import { fehlerText, hostBefehle } from '../station/host.js';
import { stationsZustand } from '../station/zustand.js';
import { DRUCKOPTIONEN_STANDARD, SCHLUESSEL, gruppeLesen } from '../station/speicher.js';
import { zeichenProZeile } from '../bon/umbruch.js';
import { base64Dekodieren } from './base64.js';

/** How long a receipt waits for a logo that is still loading; the host keeps loading it. */
export const LOGO_WARTEN_MS = 3000;

const MITTE = [/* ESC a 1: centre */ 0x1b, 0x61, 0x01];
const LINKS = [/* ESC a 0: left */ 0x1b, 0x61, 0x00];
const RASTER = [/* GS v 0 */ 0x1d, 0x76, 0x30];
const ANFANG = 5; // behind ESC @ and ESC t n, which every document of ours starts with
const NICHT_RECHTZEITIG = Symbol('nicht rechtzeitig');

/** Printable dots of the paper: 384 on 58 mm, 576 on 80 mm (and whatever else prints 48 characters). */
export function breitePunkte(papierbreite) {
  return zeichenProZeile(papierbreite) === 32 ? 384 : 576;
}

function folgtAuf(bytes, ab, folge) {
  return folge.every((b, i) => bytes[ab + i] === b);
}

// Length of a complete GS v 0 command at `ab`, or 0 when there is none.
function rasterLaenge(bytes, ab) {
  if (!folgtAuf(bytes, ab, RASTER)) return 0;
  const zeilenBytes = bytes[ab + 4] + 256 * bytes[ab + 5];
  const zeilen = bytes[ab + 6] + 256 * bytes[ab + 7];
  const laenge = 8 + zeilenBytes * zeilen;
  return zeilenBytes > 0 && zeilen > 0 && ab + laenge <= bytes.length ? laenge : 0;
}

/**
 * Where the document's own content begins: behind the logo block when one leads it, else right
 * behind the start bytes. The print-time patch reads the document's kind there.
 * @param {Uint8Array | number[]} bytes
 */
export function inhaltsAnfang(bytes) {
  if (!folgtAuf(bytes, ANFANG, MITTE)) return ANFANG;
  const raster = rasterLaenge(bytes, ANFANG + MITTE.length);
  const ende = ANFANG + MITTE.length + raster;
  return raster > 0 && folgtAuf(bytes, ende, LINKS) ? ende + LINKS.length : ANFANG;
}

// Keyed by address and width; a receipt that comes while the host still loads joins that call
// instead of tying up another of its worker threads.
const unterwegs = new Map();
const gemeldet = new Set();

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
    return bytes;
  } catch (fehler) {
    einmalMelden('fehler', url, fehlerText(fehler));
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
 * The address of the logo to print, or null when the print option `logo` is off or the Service
 * sent none. Callers that need no logo skip the wait for one altogether.
 */
export function logoAdresse() {
  const url = stationsZustand.logoUrl;
  if (!url || gruppeLesen(SCHLUESSEL.druckoptionen, DRUCKOPTIONEN_STANDARD).logo === false) return null;
  return url;
}

/**
 * The document with the logo in front, centred, when the print option `logo` is on and the
 * Service sent a `logoUrl`; otherwise (or when the logo fails) the very same bytes.
 * @param {Uint8Array} bytes a document that starts with ESC @ ESC t n
 * @param {number | null | undefined} papierbreite paper width in mm
 * @returns {Promise<Uint8Array>}
 */
export async function logoVoranstellen(bytes, papierbreite) {
  const url = logoAdresse();
  if (!url) return bytes;
  const raster = await rechtzeitig(rasterHolen(url, breitePunkte(papierbreite)));
  if (raster === NICHT_RECHTZEITIG) {
    einmalMelden('frist', url, `nicht innerhalb von ${LOGO_WARTEN_MS / 1000} s geladen`);
    return bytes;
  }
  if (!raster) return bytes;
  const aus = new Uint8Array(bytes.length + MITTE.length + raster.length + LINKS.length);
  let stelle = 0;
  for (const teil of [bytes.subarray(0, ANFANG), MITTE, raster, LINKS, bytes.subarray(ANFANG)]) {
    aus.set(teil, stelle);
    stelle += teil.length;
  }
  return aus;
}

/** Forgets loads in flight and logged addresses (tests start from here). */
export function logoZuruecksetzen() {
  unterwegs.clear();
  gemeldet.clear();
}
