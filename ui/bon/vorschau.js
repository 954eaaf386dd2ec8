// Plain-text preview of the counter receipt for the screen: text and line
// structure only, commands and QR codes left out.

import { bonErstellen } from './thekenbon.js';
import { codepageZeichen } from './zeichensatz.js';

const ESC = 0x1b;
const GS = 0x1d;
const LF = 0x0a;

/**
 * @param {Uint8Array} bytes a document as `BonSchreiber` builds it
 * @returns {string}
 */
export function dokumentText(bytes) {
  let text = '';
  let i = 0;
  while (i < bytes.length) {
    const b = bytes[i];
    if (b === ESC) {
      i += bytes[i + 1] === 0x40 ? 2 : 3;
    } else if (b === GS) {
      i += bytes[i + 1] === 0x28 ? 5 + (bytes[i + 3] ?? 0) + 256 * (bytes[i + 4] ?? 0) : 3;
    } else {
      if (b === LF) text += '\n';
      else if (b >= 0x20 && b <= 0x7e) text += String.fromCharCode(b);
      else text += codepageZeichen.get(b) ?? '';
      i += 1;
    }
  }
  return text.replace(/\n{4,}/g, '\n\n');
}

/**
 * @param {object} b order record
 * @param {string} restaurantName
 * @param {object} einstellungen print settings
 */
export function bonVorschau(b, restaurantName, einstellungen) {
  return dokumentText(bonErstellen(b, restaurantName, einstellungen));
}
