// The daily driver settlement, printed on request with the Service's figures.

import { BonSchreiber } from './bonschreiber.js';
import { zeichenProZeile } from './umbruch.js';
import { grosseZeile, textZeile } from './zeilen.js';
import { betragText } from '../station/bestellung.js';

const text = (wert) => (wert == null ? '' : String(wert));
const zahl = (wert) => Number(wert) || 0;

/**
 * @typedef {{name: string, lieferungen: number, summeCents: number, barCents: number, karteCents: number,
 *   onlineCents: number, nummern: (number|string)[]}} FahrerZeile
 */

/**
 * @param {string} restaurantName
 * @param {string} tag business day as "2025-03-05"
 * @param {FahrerZeile[]} zeilen
 * @param {number} papierbreite paper width in mm
 * @returns {Uint8Array}
 */
export function fahrerAbrechnungErstellen(restaurantName, tag, zeilen, papierbreite) {
  const s = new BonSchreiber(zeichenProZeile(papierbreite));
  const fahrer = Array.isArray(zeilen) ? zeilen.filter((z) => z != null && typeof z === 'object') : [];
  const [jahr = '', monat = '', tagImMonat = ''] = text(tag).split('-');
  s.ausrichtung('mitte').fett(true).absatz(text(restaurantName)).fett(false);
  s.gross(true).fett(true);
  grosseZeile(s, 'FAHRER-ABRECHNUNG');
  s.gross(false).fett(false);
  textZeile(s, `Geschäftstag ${tagImMonat}.${monat}.${jahr}`);
  s.ausrichtung('links').trenner('=');
  if (fahrer.length === 0) s.zeile('Keine Lieferungen an diesem Tag.');
  for (const z of fahrer) fahrerBlock(s, z);
  s.zweispaltig('Alle Fahrer gesamt', betragText(fahrer.reduce((summe, z) => summe + zahl(z.summeCents), 0)));
  s.fett(true).zweispaltig('Bargeld gesamt', betragText(fahrer.reduce((summe, z) => summe + zahl(z.barCents), 0)));
  s.fett(false);
  return s.trenner('=').zeile().zeile('Unterschrift Fahrer:').zeile().zeile('_'.repeat(31))
    .vorschubUndSchnitt().ergebnis();
}

function fahrerBlock(s, z) {
  s.gross(true).fett(true).grossAbsatz(text(z.name).toUpperCase()).gross(false).fett(false);
  s.zweispaltig('Lieferungen', String(zahl(z.lieferungen)));
  s.zweispaltig('Summe gesamt', betragText(z.summeCents));
  s.fett(true).zweispaltig('Bar kassiert (abgeben)', betragText(z.barCents)).fett(false);
  if (zahl(z.karteCents) !== 0) s.zweispaltig('Karte an der Tür', betragText(z.karteCents));
  s.zweispaltig('Online bezahlt', betragText(z.onlineCents));
  const nummern = Array.isArray(z.nummern) ? z.nummern : [];
  if (nummern.length > 0) s.absatz('Bestellungen: ' + nummern.map((n) => `#${text(n)}`).join(' '));
  s.trenner();
}
