// The kitchen ticket: articles, options and notes only – no prices, no
// customer data, no payment, no age marks, no allergen codes.

import { BonSchreiber } from './bonschreiber.js';
import { zeichenProZeile } from './umbruch.js';
import { grosseZeile } from './zeilen.js';
import { kundenAnmerkung } from './thekenbon.js';
import { optionsName } from '../station/bestellung.js';

const text = (wert) => (wert == null ? '' : String(wert));

/**
 * @param {object} b order record
 * @param {{paperWidth?: number}} [einstellungen]
 * @returns {Uint8Array}
 */
export function kuechenbonErstellen(b, einstellungen = {}) {
  const s = new BonSchreiber(zeichenProZeile(einstellungen.paperWidth));
  s.ausrichtung('mitte').fett(true).zeile('KÜCHE').fett(false);
  s.gross(true).fett(true);
  grosseZeile(s, `#${text(b.number)}`);
  s.gross(false).fett(false);
  if (text(b.vorfuehrung) !== '') s.zeile('- Vorführung / Testbestellung -');
  s.ausrichtung('links').trenner('=');
  for (const artikel of Array.isArray(b.items) ? b.items : []) {
    s.hoch(true).fett(true)
      .absatz(`${text(artikel.quantity)}x ${text(artikel.name)}${artikel.sizeName ? ` ${artikel.sizeName}` : ''}`)
      .hoch(false);
    for (const option of Array.isArray(artikel.options) ? artikel.options : []) s.absatz(optionsName(option?.name), 3);
    if (artikel.note) s.absatz(`Anm.: ${artikel.note}`, 3);
    s.fett(false).zeile();
  }
  const notiz = kundenAnmerkung(b);
  if (notiz !== null) s.trenner().fett(true).absatz(`Anmerkung: ${notiz}`).fett(false);
  return s.trenner('=').vorschubUndSchnitt().ergebnis();
}
