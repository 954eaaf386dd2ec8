// Lines whose text comes from outside (the Service, the restaurant's name) can
// be longer than the paper. Printers then break them at an arbitrary column
// or feed an extra empty line; these helpers print such a text as one line
// when it fits and word-wrapped otherwise.

import { druckbarMachen } from './zeichensatz.js';

/**
 * @param {import('./bonschreiber.js').BonSchreiber} s
 * @param {string} text
 */
export function textZeile(s, text) {
  if (druckbarMachen(text).length <= s.breite) s.zeile(text);
  else s.absatz(text);
  return s;
}

/**
 * The same for a line printed at double width (half as many characters).
 * @param {import('./bonschreiber.js').BonSchreiber} s
 * @param {string} text
 */
export function grosseZeile(s, text) {
  if (druckbarMachen(text).length <= Math.floor(s.breite / 2)) s.zeile(text);
  else s.grossAbsatz(text);
  return s;
}
