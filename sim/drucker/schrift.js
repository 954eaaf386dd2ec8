// The printer's font for receipt pictures: Terminus 12 × 24 from Debian's xfonts-terminus, the
// same cell as a thermal printer's Font A (48 characters on 80 mm, 32 on 58 mm). Read from the
// X11 PCF file the package installs; only the tables a monospace bitmap font needs.

import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';

export const SCHRIFT_DATEIEN = Object.freeze({
  normal: '/usr/share/fonts/X11/misc/ter-u24n_unicode.pcf.gz',
  fett: '/usr/share/fonts/X11/misc/ter-u24b_unicode.pcf.gz',
});

const TABELLE = { metriken: 1 << 2, bitmaps: 1 << 3, kodierungen: 1 << 5, kennzahlen: 1 << 8 };
const GROSSES_ENDE = 1 << 2; // PCF_BYTE_MASK
const MSB_ZUERST = 1 << 3; // PCF_BIT_MASK
const KOMPAKTE_METRIKEN = 0x100;

class Leser {
  constructor(daten, start) {
    this.daten = daten;
    this.format = daten.readInt32LE(start);
    this.gross = (this.format & GROSSES_ENDE) !== 0;
    this.pos = start + 4;
  }

  i32() {
    const wert = this.gross ? this.daten.readInt32BE(this.pos) : this.daten.readInt32LE(this.pos);
    this.pos += 4;
    return wert;
  }

  i16() {
    const wert = this.gross ? this.daten.readInt16BE(this.pos) : this.daten.readInt16LE(this.pos);
    this.pos += 2;
    return wert;
  }

  u16() {
    const wert = this.gross ? this.daten.readUInt16BE(this.pos) : this.daten.readUInt16LE(this.pos);
    this.pos += 2;
    return wert;
  }

  u8() {
    return this.daten[this.pos++];
  }
}

function tabellen(daten) {
  if (daten.readUInt32LE(0) !== 0x70636601) throw new Error('keine PCF-Schriftdatei');
  const anzahl = daten.readInt32LE(4);
  const liste = new Map();
  for (let i = 0; i < anzahl; i += 1) {
    const eintrag = 8 + i * 16;
    liste.set(daten.readInt32LE(eintrag), daten.readInt32LE(eintrag + 12));
  }
  return liste;
}

function metrikenLesen(daten, start) {
  const l = new Leser(daten, start);
  const kompakt = (l.format & KOMPAKTE_METRIKEN) !== 0;
  const anzahl = kompakt ? l.i16() : l.i32();
  const metriken = [];
  for (let i = 0; i < anzahl; i += 1) {
    if (kompakt) {
      const [links, rechts, breite, oben, unten] = [l.u8(), l.u8(), l.u8(), l.u8(), l.u8()].map((w) => w - 0x80);
      metriken.push({ links, rechts, breite, oben, unten });
    } else {
      metriken.push({ links: l.i16(), rechts: l.i16(), breite: l.i16(), oben: l.i16(), unten: l.i16() });
      l.u16();
    }
  }
  return metriken;
}

function bitmapsLesen(daten, start) {
  const l = new Leser(daten, start);
  const anzahl = l.i32();
  const versaetze = Array.from({ length: anzahl }, () => l.i32());
  const groessen = [l.i32(), l.i32(), l.i32(), l.i32()];
  const ausrichtung = 1 << (l.format & 3); // each row padded to this many bytes
  const einheit = 1 << ((l.format >> 4) & 3);
  let bytes = daten.subarray(l.pos, l.pos + groessen[l.format & 3]);
  // Rows are read MSB-first below: reorder bits and bytes where the file stores them otherwise.
  if ((l.format & MSB_ZUERST) === 0) bytes = Buffer.from(bytes.map((b) => umgedreht(b)));
  if (!l.gross && einheit > 1) {
    const kopie = Buffer.from(bytes);
    for (let i = 0; i + einheit <= kopie.length; i += einheit) kopie.subarray(i, i + einheit).reverse();
    bytes = kopie;
  }
  return { versaetze, bytes, ausrichtung };
}

function umgedreht(b) {
  let r = 0;
  for (let i = 0; i < 8; i += 1) if (b & (1 << i)) r |= 0x80 >> i;
  return r;
}

function kodierungenLesen(daten, start) {
  const l = new Leser(daten, start);
  const [min2, max2, min1, max1] = [l.i16(), l.i16(), l.i16(), l.i16()];
  l.i16(); // default character
  const spalten = max2 - min2 + 1;
  const zeichen = new Map();
  for (let b1 = min1; b1 <= max1; b1 += 1) {
    for (let b2 = min2; b2 <= max2; b2 += 1) {
      const index = l.u16();
      if (index !== 0xffff) zeichen.set(b1 * 256 + b2, index);
    }
  }
  return { zeichen, spalten };
}

function kennzahlenLesen(daten, start) {
  const l = new Leser(daten, start);
  l.pos += 8; // flags and padding
  return { oberlaenge: l.i32(), unterlaenge: l.i32() };
}

/**
 * A bitmap font: `zeichen(codepunkt)` gives the glyph's dots as rows of booleans in a cell of
 * `breite` × `hoehe`, or null when the font has no such character.
 * @param {string} datei
 */
export function schriftLaden(datei) {
  const daten = gunzipSync(readFileSync(datei));
  const tafel = tabellen(daten);
  const metriken = metrikenLesen(daten, tafel.get(TABELLE.metriken));
  const bitmaps = bitmapsLesen(daten, tafel.get(TABELLE.bitmaps));
  const { zeichen } = kodierungenLesen(daten, tafel.get(TABELLE.kodierungen));
  const { oberlaenge, unterlaenge } = kennzahlenLesen(daten, tafel.get(TABELLE.kennzahlen));
  const breite = metriken[zeichen.get(0x41)].breite;
  const hoehe = oberlaenge + unterlaenge;
  const zwischenspeicher = new Map();

  function glyphe(codepunkt) {
    const index = zeichen.get(codepunkt);
    if (index === undefined) return null;
    const m = metriken[index];
    const zeilenBytes = Math.ceil(Math.ceil((m.rechts - m.links) / 8) / bitmaps.ausrichtung) * bitmaps.ausrichtung;
    const punkte = Array.from({ length: hoehe }, () => new Array(breite).fill(false));
    const oben = oberlaenge - m.oben;
    for (let y = 0; y < m.oben + m.unten; y += 1) {
      for (let x = 0; x < m.rechts - m.links; x += 1) {
        const byte = bitmaps.bytes[bitmaps.versaetze[index] + y * zeilenBytes + (x >> 3)];
        const zx = x + m.links;
        if ((byte & (0x80 >> (x & 7))) !== 0 && zx >= 0 && zx < breite && oben + y >= 0 && oben + y < hoehe) {
          punkte[oben + y][zx] = true;
        }
      }
    }
    return punkte;
  }

  return {
    breite,
    hoehe,
    zeichen(codepunkt) {
      if (!zwischenspeicher.has(codepunkt)) zwischenspeicher.set(codepunkt, glyphe(codepunkt));
      return zwischenspeicher.get(codepunkt);
    },
  };
}
