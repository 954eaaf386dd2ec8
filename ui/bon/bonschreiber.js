// ESC/POS document builder. Every method appends its command and returns the
// builder, so documents read as one chain. Styles are not tracked: whoever
// switches a style on switches it off again.

import { druckbarMachen, textZuBytes } from './zeichensatz.js';
import { umbrechen } from './umbruch.js';

const ESC = 0x1b;
const GS = 0x1d;
const LF = 0x0a;

// The length field of GS ( k holds two bytes; longer data cannot be expressed.
const QR_DATEN_HOECHSTENS = 0xffff - 3;

const AUSRICHTUNG = { links: 0, mitte: 1 };

export class BonSchreiber {
  /** @param {number} breite characters per line (32 or 48) */
  constructor(breite) {
    this.breite = breite;
    /** @type {number[]} */
    this.bytes = [];
    this.roh(
      /* initialise printer */ ESC, 0x40,
      /* character table 19 = code page 858 */ ESC, 0x74, 0x13,
    );
  }

  /** @param {...number} bytes */
  roh(...bytes) {
    return this.#anhaengen(bytes);
  }

  // Long texts and QR data would overflow an argument list; append in a loop.
  #anhaengen(bytes) {
    for (const byte of bytes) this.bytes.push(byte);
    return this;
  }

  /** @param {'links' | 'mitte' | string} art anything else aligns right */
  ausrichtung(art) {
    return this.roh(ESC, 0x61, AUSRICHTUNG[art] ?? 2);
  }

  /** @param {boolean} an emphasised print */
  fett(an) {
    return this.roh(ESC, 0x45, an ? 1 : 0);
  }

  /** @param {boolean} an double width and height; off also ends `hoch` */
  gross(an) {
    return this.roh(GS, 0x21, an ? 0x11 : 0x00);
  }

  /** @param {boolean} an double height only; off also ends `gross` */
  hoch(an) {
    return this.roh(GS, 0x21, an ? 0x01 : 0x00);
  }

  /** @param {boolean} an white on black */
  invers(an) {
    return this.roh(GS, 0x42, an ? 1 : 0);
  }

  zeile(text = '') {
    return this.#anhaengen(textZuBytes(text)).roh(LF);
  }

  trenner(zeichen = '-') {
    return this.zeile(zeichen.repeat(this.breite));
  }

  absatz(text, einzug = 0) {
    const vorne = ' '.repeat(einzug);
    for (const zeile of umbrechen(text, Math.max(1, this.breite - einzug))) this.zeile(vorne + zeile);
    return this;
  }

  /** @param {string | string[]} text wrapped for double-width print */
  grossAbsatz(text) {
    for (const zeile of umbrechen(text, Math.floor(this.breite / 2))) this.zeile(zeile);
    return this;
  }

  /**
   * A left text with a right-aligned right text, e.g. an article and its price.
   * @param {string} links
   * @param {string} rechts
   * @param {number} [einzug] blanks in front of every line
   * @param {boolean} [halbeBreite] lay out for a double-width line
   * @param {string} [rechtsZeile] 'erste' puts the right text on the first line, anything else on the last
   * @param {number} [folgeEinzug] extra blanks in front of wrapped lines
   */
  zweispaltig(links, rechts, einzug = 0, halbeBreite = false, rechtsZeile = 'erste', folgeEinzug = 0) {
    const spalte = halbeBreite ? Math.floor(this.breite / 2) : this.breite;
    const rechtsText = druckbarMachen(rechts);
    // A right text too wide to stand beside anything (an absurd amount) gets lines of its own
    // under the left text, so that no digit falls off the paper.
    if (rechtsText.length + 2 > spalte - einzug) {
      const vorne = ' '.repeat(einzug);
      for (const zeile of umbrechen(links, Math.max(1, spalte - einzug))) this.zeile(vorne + zeile);
      for (const zeile of umbrechen(rechtsText, Math.max(1, spalte - einzug))) this.zeile(vorne + zeile);
      return this;
    }
    const linksBreite = Math.max(1, spalte - einzug - (rechtsText !== '' ? rechtsText.length + 1 : 0));
    const normal = umbrechen(links, 10000).join(' ');
    let zeilen = umbrechen(normal, linksBreite);
    // The hanging indent follows a quantity the Service sends; an absurd one must not push the
    // wrapped lines past the paper edge, so it takes at most half the column.
    const haengend = Math.min(folgeEinzug, Math.floor(linksBreite / 2));
    if (zeilen.length > 1 && haengend > 0) {
      const rest = normal.slice(zeilen[0].length).trim();
      const folge = umbrechen(rest, Math.max(1, linksBreite - haengend));
      zeilen = [zeilen[0], ...folge.map((zeile) => ' '.repeat(haengend) + zeile)];
    }
    if (zeilen.length === 0) zeilen = [''];
    // Without a right text there is nothing to pad for: padding plus the gap
    // would run one column past the line and feed an empty line on paper.
    const mitRechts = rechtsText === '' ? -1 : rechtsZeile === 'erste' ? 0 : zeilen.length - 1;
    const vorne = ' '.repeat(einzug);
    zeilen.forEach((zeile, i) => {
      this.zeile(i === mitRechts ? vorne + zeile.padEnd(linksBreite) + ' ' + rechtsText : vorne + zeile);
    });
    return this;
  }

  /** @param {string} daten printed as a QR code in the current alignment */
  qr(daten) {
    const d = textZuBytes(daten);
    if (d.length > QR_DATEN_HOECHSTENS) return this;
    const laenge = d.length + 3;
    return this.roh(
      /* model 2 */ GS, 0x28, 0x6b, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00,
      /* module size 6 dots */ GS, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x43, 0x06,
      /* error correction M */ GS, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x45, 0x31,
      /* store data */ GS, 0x28, 0x6b, laenge % 256, Math.floor(laenge / 256) % 256, 0x31, 0x50, 0x30,
    ).#anhaengen(d).roh(
      /* print symbol */ GS, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x51, 0x30,
    );
  }

  vorschubUndSchnitt() {
    return this.roh(/* past the cutter */ LF, LF, LF, LF, /* full cut */ GS, 0x56, 0x00);
  }

  /** @returns {Uint8Array} */
  ergebnis() {
    return Uint8Array.from(this.bytes);
  }
}
