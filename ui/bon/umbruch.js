// Word wrapping in fixed character counts. Works on sanitised text, where one
// character is one column on paper.

import { druckbarMachen } from './zeichensatz.js';

/**
 * @param {unknown} papierbreite paper width in mm
 * @returns {32 | 48} characters per line
 */
export function zeichenProZeile(papierbreite) {
  return Number(papierbreite) === 58 ? 32 : 48;
}

function woerter(eingabe) {
  const roh = Array.isArray(eingabe) ? eingabe : String(eingabe ?? '').split(/\s+/);
  return roh.map((wort) => druckbarMachen(wort).trim()).filter((wort) => wort !== '');
}

// A word is broken only when it alone is too long, preferably right after a
// hyphen; a hyphen in the first position is no break point.
function schnittstelle(wort, breite) {
  const bindestrich = wort.lastIndexOf('-', breite - 1);
  return bindestrich >= 1 ? bindestrich + 1 : breite;
}

/**
 * @param {string | string[]} eingabe a text, or a list whose elements are kept as words
 * @param {number} breite characters per line
 * @returns {string[]} lines, none longer than `breite`
 */
export function umbrechen(eingabe, breite) {
  const w = Math.max(1, Math.floor(breite));
  const zeilen = [];
  let aktuell = '';
  for (const wort of woerter(eingabe)) {
    if (aktuell !== '' && aktuell.length + 1 + wort.length <= w) {
      aktuell += ' ' + wort;
      continue;
    }
    if (aktuell !== '') zeilen.push(aktuell);
    let rest = wort;
    while (rest.length > w) {
      const schnitt = schnittstelle(rest, w);
      zeilen.push(rest.slice(0, schnitt));
      rest = rest.slice(schnitt);
    }
    aktuell = rest;
  }
  if (aktuell !== '') zeilen.push(aktuell);
  return zeilen;
}

/**
 * @param {string[]} varianten texts from longest to shortest
 * @param {number} breite
 * @returns {string} the first variant that fits, else the last one
 */
export function passendeVariante(varianten, breite) {
  return varianten.find((text) => druckbarMachen(text).length <= breite) ?? varianten[varianten.length - 1];
}
