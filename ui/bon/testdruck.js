// The test page of a printer: shows that bytes arrive and that the code page
// prints umlauts and the euro sign.

import { BonSchreiber } from './bonschreiber.js';
import { zeichenProZeile } from './umbruch.js';
import { textZeile } from './zeilen.js';
import { datumZeitBerlin } from '../station/bestellung.js';
import { umgebung } from '../station/umgebung.js';

/**
 * @param {string} restaurantName
 * @param {number} papierbreite paper width in mm
 * @param {boolean} [kueche] the page is for the kitchen printer
 * @returns {Uint8Array}
 */
export function testdruckErstellen(restaurantName, papierbreite, kueche = false) {
  const s = new BonSchreiber(zeichenProZeile(papierbreite));
  s.ausrichtung('mitte').gross(true).fett(true).zeile('TESTDRUCK').gross(false).fett(false);
  if (kueche) s.fett(true).zeile('Küchendrucker').fett(false);
  textZeile(s, restaurantName == null ? '' : String(restaurantName));
  s.zeile('Kellvio – Testdruck');
  s.zeile('Umlaute: äöü ÄÖÜ ß € áéíóú ê §');
  s.trenner();
  s.zeile(datumZeitBerlin(new Date(umgebung.jetzt()).toISOString()));
  return s.vorschubUndSchnitt().ergebnis();
}
