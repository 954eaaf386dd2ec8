// From a finished document to the printer of a target: pick the stored
// printer, patch the bytes for this PC's printer and call the host.

import { fehlerText, hostBefehle } from '../station/host.js';
import { DRUCKOPTIONEN_STANDARD, SCHLUESSEL, druckerwahlLesen, gruppeLesen } from '../station/speicher.js';
import { netzAdresseLesen, windowsNameLesen } from './adressen.js';
import { base64Dekodieren, base64Kodieren } from './base64.js';
import { fahrerAbrechnungErstellen } from '../bon/abrechnung.js';
import { testdruckErstellen } from '../bon/testdruck.js';
import { inhaltsAnfang, logoVoranstellen } from './logo.js';

export const MELDUNG_KEIN_DRUCKER = 'Kein Drucker eingerichtet (Einstellungen → Drucker).';
export const MELDUNG_KEIN_KUECHENDRUCKER = 'Kein Küchendrucker eingerichtet.';
export const MELDUNG_UNBEKANNTE_ART = 'Unbekannte Druckerart – bitte in den Einstellungen neu wählen.';

/** @typedef {'theke' | 'kueche'} Druckziel */

/** @param {Druckziel} ziel @returns {{address: string, name: string} | null} */
export function druckerFuerZiel(ziel) {
  return druckerwahlLesen(ziel === 'kueche' ? SCHLUESSEL.kuechendrucker : SCHLUESSEL.drucker);
}

const KANJI_AUS = [/* FS . cancel Kanji character mode */ 0x1c, 0x2e];
const KASSENLADE = [/* ESC p: drawer pin 2, 50 ms on, 500 ms off */ 0x1b, 0x70, 0x00, 0x19, 0xfa];

function codepageNummer(wert) {
  const zahl = Math.trunc(Number(wert));
  return Number.isFinite(zahl) ? Math.min(255, Math.max(0, zahl)) : 0;
}

/**
 * Adapts one of our documents to this PC's printer just before it is sent:
 * the printer's number for code page 858, the cash-drawer pulse on counter
 * receipts when wanted, and FS . so that printers set to Kanji mode do not
 * read our code page bytes as double-byte characters.
 * @param {Uint8Array | number[]} eingabe
 * @returns {Uint8Array}
 */
export function druckdatenAnpassen(eingabe) {
  const bytes = eingabe instanceof Uint8Array ? eingabe : Uint8Array.from(eingabe);
  const unserDokument = bytes.length >= 5
    && bytes[0] === 0x1b && bytes[1] === 0x40 && bytes[2] === 0x1b && bytes[3] === 0x74;
  if (!unserDokument) return bytes;
  const optionen = gruppeLesen(SCHLUESSEL.druckoptionen, DRUCKOPTIONEN_STANDARD);
  const n = bytes.length;
  // only counter receipts start with "=", behind the logo when one leads
  const kassenlade = optionen.kassenlade === true && bytes[inhaltsAnfang(bytes)] === 0x3d;
  const vorSchnitt = kassenlade && n >= 3 && bytes[n - 3] === 0x1d && bytes[n - 2] === 0x56 ? 3 : 0;
  const aus = new Uint8Array(n + 2 + (kassenlade ? KASSENLADE.length : 0));
  aus.set([bytes[0], bytes[1], ...KANJI_AUS, bytes[2], bytes[3], codepageNummer(optionen.codepage)]);
  aus.set(bytes.subarray(5, n - vorSchnitt), 7);
  if (kassenlade) aus.set(KASSENLADE, n + 2 - vorSchnitt);
  if (vorSchnitt) aus.set(bytes.subarray(n - vorSchnitt), aus.length - vorSchnitt);
  return aus;
}

function angepasst(datenBase64) {
  return base64Kodieren(druckdatenAnpassen(base64Dekodieren(datenBase64)));
}

/** The two back-ends; both patch the document and pass host failures on unchanged. */
export const druckerSchnittstelle = {
  /**
   * @param {string} address a "win:" address @param {string} datenBase64
   * @param {string | null} [kennung] names the job at the spooler, so that a repeat after a restart finds it
   */
  async drucken(address, datenBase64, kennung = null) {
    const name = windowsNameLesen(address);
    if (name === null) throw new Error(MELDUNG_UNBEKANNTE_ART);
    await hostAufrufen(() => hostBefehle.druckenWindows(name, angepasst(datenBase64), kennung));
  },

  /** @param {string} host @param {number} port @param {string} datenBase64 */
  async druckenNetzwerk(host, port, datenBase64) {
    await hostAufrufen(() => hostBefehle.druckenNetz(host, port, angepasst(datenBase64)));
  },
};

// hostBefehle fails with the host's plain text; callers here get an Error with it.
async function hostAufrufen(aufruf) {
  try {
    await aufruf();
  } catch (fehler) {
    throw fehler instanceof Error ? fehler : new Error(fehlerText(fehler));
  }
}

/**
 * Sends one document to the printer configured for the target.
 * @param {Uint8Array} bytes
 * @param {Druckziel} [ziel]
 * @param {string | null} [kennung] the job's name at the spooler (a raw TCP printer keeps no jobs)
 */
export async function druckSenden(bytes, ziel = 'theke', kennung = null) {
  const drucker = druckerFuerZiel(ziel);
  if (!drucker) throw new Error(ziel === 'kueche' ? MELDUNG_KEIN_KUECHENDRUCKER : MELDUNG_KEIN_DRUCKER);
  const daten = base64Kodieren(bytes);
  const netz = netzAdresseLesen(drucker.address);
  if (netz) await druckerSchnittstelle.druckenNetzwerk(netz.host, netz.port, daten);
  else await druckerSchnittstelle.drucken(drucker.address, daten, kennung);
}

/** Prints the driver settlement once on the counter printer; the caller reports the outcome. */
export async function fahrerAbrechnungDrucken(restaurantName, tag, zeilen, papierbreite) {
  const bytes = fahrerAbrechnungErstellen(restaurantName, tag, zeilen, papierbreite);
  await druckSenden(await logoVoranstellen(bytes, papierbreite), 'theke');
}

/** Prints the test page on the target's printer; the caller reports the outcome. */
export async function testdruckDrucken(restaurantName, papierbreite, ziel = 'theke') {
  const bytes = testdruckErstellen(restaurantName, papierbreite, ziel === 'kueche');
  // The kitchen printer never gets the logo, so its test print shows it without one too.
  await druckSenden(ziel === 'kueche' ? bytes : await logoVoranstellen(bytes, papierbreite), ziel);
}
