// From a finished document to the printer of a target: pick the stored printer, make the bytes
// for this PC's printer once per job and call the host.

import { fehlerText, hostBefehle } from '../station/host.js';
import { SCHLUESSEL, druckerwahlLesen, druckoptionenLesen } from '../station/speicher.js';
import { netzAdresseLesen, windowsNameLesen } from './adressen.js';
import { base64Kodieren } from './base64.js';
import { druckdatenFertigen } from './druckdaten.js';
import { fahrerAbrechnungErstellen } from '../bon/abrechnung.js';
import { testdruckErstellen } from '../bon/testdruck.js';
import { logoAdresse, logoRaster } from './logo.js';

export const MELDUNG_KEIN_DRUCKER = 'Kein Drucker eingerichtet (Einstellungen → Drucker).';
export const MELDUNG_KEIN_KUECHENDRUCKER = 'Kein Küchendrucker eingerichtet.';
export const MELDUNG_UNBEKANNTE_ART = 'Unbekannte Druckerart – bitte in den Einstellungen neu wählen.';

/** @typedef {'theke' | 'kueche'} Druckziel */

/** @param {Druckziel} ziel @returns {{address: string, name: string} | null} */
export function druckerFuerZiel(ziel) {
  return druckerwahlLesen(ziel === 'kueche' ? SCHLUESSEL.kuechendrucker : SCHLUESSEL.drucker);
}

/**
 * Adapts one of our documents to this PC's printer with the print options as stored now (code
 * page number, drawer pulse, Kanji mode off); the logo is left to a print job.
 * @param {Uint8Array | number[]} eingabe
 * @returns {Uint8Array}
 */
export function druckdatenAnpassen(eingabe) {
  const bytes = eingabe instanceof Uint8Array ? eingabe : Uint8Array.from(eingabe);
  return druckdatenFertigen(bytes, druckoptionenLesen());
}

// hostBefehle fails with the host's plain text; callers here get an Error with it.
async function hostAufrufen(aufruf) {
  try {
    await aufruf();
  } catch (fehler) {
    throw fehler instanceof Error ? fehler : new Error(fehlerText(fehler));
  }
}

/**
 * Makes one print job ready for the printer of the target: the printer is looked up first (so a
 * missing one is told at once, not after the wait for a logo), then the print options are read,
 * the counter printer's logo fetched and the bytes made and encoded, each once. The result sends
 * the job, once per call (a copy), under the given name at the spooler.
 * @param {Uint8Array} dokument
 * @param {Druckziel} ziel
 * @param {number | null | undefined} papierbreite paper width in mm, for the logo's width
 * @returns {Promise<(kennung?: string | null) => Promise<void>>}
 */
export async function druckauftragVorbereiten(dokument, ziel, papierbreite) {
  const senden = druckerAnsteuern(ziel);
  const optionen = druckoptionenLesen();
  // The kitchen printer never gets the logo.
  const logo = ziel === 'theke' ? logoAdresse(optionen) : null;
  const raster = logo ? await logoRaster(logo, papierbreite) : null;
  const daten = base64Kodieren(druckdatenFertigen(dokument, optionen, raster));
  return (kennung = null) => senden(daten, kennung);
}

// The host call for the target's stored printer; fails at once when there is none usable.
function druckerAnsteuern(ziel) {
  const drucker = druckerFuerZiel(ziel);
  if (!drucker) throw new Error(ziel === 'kueche' ? MELDUNG_KEIN_KUECHENDRUCKER : MELDUNG_KEIN_DRUCKER);
  const netz = netzAdresseLesen(drucker.address);
  if (netz) return (daten) => hostAufrufen(() => hostBefehle.druckenNetz(netz.host, netz.port, daten));
  const name = windowsNameLesen(drucker.address);
  if (name === null) throw new Error(MELDUNG_UNBEKANNTE_ART);
  // the job's name lets a repeat after a restart find it at the spooler (a raw TCP printer keeps no jobs)
  return (daten, kennung) => hostAufrufen(() => hostBefehle.druckenWindows(name, daten, kennung));
}

/**
 * Sends one document once to the printer configured for the target (see `druckauftragVorbereiten`).
 * @param {Uint8Array} bytes
 * @param {Druckziel} [ziel]
 * @param {string | null} [kennung] the job's name at the spooler (a raw TCP printer keeps no jobs)
 * @param {number | null} [papierbreite] paper width in mm, for the logo's width
 */
export async function druckSenden(bytes, ziel = 'theke', kennung = null, papierbreite = null) {
  const senden = await druckauftragVorbereiten(bytes, ziel, papierbreite);
  await senden(kennung);
}

/** Prints the driver settlement once on the counter printer; the caller reports the outcome. */
export async function fahrerAbrechnungDrucken(restaurantName, tag, zeilen, papierbreite) {
  const bytes = fahrerAbrechnungErstellen(restaurantName, tag, zeilen, papierbreite);
  await druckSenden(bytes, 'theke', null, papierbreite);
}

/** Prints the test page on the target's printer; the caller reports the outcome. */
export async function testdruckDrucken(restaurantName, papierbreite, ziel = 'theke') {
  const bytes = testdruckErstellen(restaurantName, papierbreite, ziel === 'kueche');
  await druckSenden(bytes, ziel, null, papierbreite);
}
