// Receipt pictures: an ESC/POS document drawn the way the paper would look, for people without
// a printer at hand (demo, support) and for tests. Text in a 12 × 24 dot printer font with bold,
// double width and height, reverse and alignment; the QR code; raster images dot for dot; the cut
// as a dashed line and the drawer pulse as a note beside the paper's content.

import { PNG } from 'pngjs';
import QRCode from 'qrcode';
import { dokumentLesen } from './lesen.js';
import { SCHRIFT_DATEIEN, schriftLaden } from './schrift.js';

export const RAND = 12; // unprintable paper margin left and right, in dots
const OBEN = 12;
const ZEILENABSTAND = 6; // the printers' default line feed is a little more than the font
const QR_MODUL = 6; // the station sends module size 6

const PAPIER = [255, 255, 255];
const DRUCK = [0, 0, 0];
const NOTIZ = [30, 90, 200];
const SCHNITT = [150, 150, 150];

let schriften = null;
function schrift(fett) {
  schriften ??= { normal: schriftLaden(SCHRIFT_DATEIEN.normal), fett: schriftLaden(SCHRIFT_DATEIEN.fett) };
  return fett ? schriften.fett : schriften.normal;
}

class Leinwand {
  constructor(breite, hoehe) {
    this.breite = breite;
    this.hoehe = hoehe;
    this.rgba = Buffer.alloc(breite * hoehe * 4, 255);
  }

  punkt(x, y, farbe) {
    if (x < 0 || y < 0 || x >= this.breite || y >= this.hoehe) return;
    const i = (y * this.breite + x) * 4;
    this.rgba[i] = farbe[0];
    this.rgba[i + 1] = farbe[1];
    this.rgba[i + 2] = farbe[2];
    this.rgba[i + 3] = 255;
  }

  flaeche(x, y, breite, hoehe, farbe) {
    for (let dy = 0; dy < hoehe; dy += 1) for (let dx = 0; dx < breite; dx += 1) this.punkt(x + dx, y + dy, farbe);
  }
}

function linksVon(ausrichtung, inhalt, papier) {
  if (ausrichtung === 'mitte') return Math.max(0, Math.floor((papier - inhalt) / 2));
  if (ausrichtung === 'rechts') return Math.max(0, papier - inhalt);
  return 0;
}

// What fits on one line wraps onto the next, as on the printer.
function zeilenStuecke(text, proZeile) {
  const zeichen = [...text];
  if (zeichen.length === 0) return [[]];
  const stuecke = [];
  for (let i = 0; i < zeichen.length; i += proZeile) stuecke.push(zeichen.slice(i, i + proZeile));
  return stuecke;
}

/** Draw steps with their height; the second pass paints them top to bottom. */
function planen(teile, papier) {
  const plan = [];
  const zelle = schrift(false);
  for (const teil of teile) {
    if (teil.art === 'zeile') {
      const b = zelle.breite * teil.stil.breitFaktor;
      const h = zelle.hoehe * teil.stil.hochFaktor;
      for (const stueck of zeilenStuecke(teil.text, Math.max(1, Math.floor(papier / b)))) {
        plan.push({ art: 'text', zeichen: stueck, stil: teil.stil, hoehe: h + ZEILENABSTAND, farbe: DRUCK });
      }
    } else if (teil.art === 'qr') {
      const code = QRCode.create(teil.daten, { errorCorrectionLevel: 'M' });
      plan.push({ art: 'qr', code, stil: teil.stil, hoehe: code.modules.size * QR_MODUL });
    } else if (teil.art === 'raster') {
      plan.push({ art: 'raster', teil, hoehe: teil.hoehePunkte });
    } else if (teil.art === 'schnitt') {
      plan.push({ art: 'schnitt', hoehe: 24 });
    } else if (teil.art === 'kassenlade') {
      const stil = { ausrichtung: 'mitte', fett: false, invers: false, breitFaktor: 1, hochFaktor: 1 };
      plan.push({ art: 'text', zeichen: [...'‹Kassenlade öffnen›'], stil, hoehe: zelle.hoehe + ZEILENABSTAND, farbe: NOTIZ });
    }
  }
  return plan;
}

function textMalen(leinwand, schritt, x0, y0, papier) {
  const { stil, zeichen } = schritt;
  const font = schrift(stil.fett);
  const b = font.breite * stil.breitFaktor;
  const h = font.hoehe * stil.hochFaktor;
  const links = x0 + linksVon(stil.ausrichtung, zeichen.length * b, papier);
  const vorne = stil.invers ? PAPIER : schritt.farbe;
  if (stil.invers) leinwand.flaeche(links, y0, zeichen.length * b, h, schritt.farbe);
  zeichen.forEach((z, n) => {
    const glyphe = font.zeichen(z.codePointAt(0)) ?? font.zeichen(0x3f);
    if (!glyphe) return;
    for (let gy = 0; gy < font.hoehe; gy += 1) {
      for (let gx = 0; gx < font.breite; gx += 1) {
        if (glyphe[gy][gx]) {
          leinwand.flaeche(links + n * b + gx * stil.breitFaktor, y0 + gy * stil.hochFaktor, stil.breitFaktor, stil.hochFaktor, vorne);
        }
      }
    }
  });
}

function qrMalen(leinwand, schritt, x0, y0, papier) {
  const { size, data } = schritt.code.modules;
  const links = x0 + linksVon(schritt.stil.ausrichtung, size * QR_MODUL, papier);
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      if (data[y * size + x]) leinwand.flaeche(links + x * QR_MODUL, y0 + y * QR_MODUL, QR_MODUL, QR_MODUL, DRUCK);
    }
  }
}

function rasterMalen(leinwand, teil, x0, y0, papier) {
  const zeilenBytes = teil.breitePunkte / 8;
  const links = x0 + linksVon(teil.stil.ausrichtung, teil.breitePunkte, papier);
  for (let y = 0; y < teil.hoehePunkte; y += 1) {
    for (let x = 0; x < teil.breitePunkte; x += 1) {
      if (teil.daten[y * zeilenBytes + (x >> 3)] & (0x80 >> (x & 7))) leinwand.punkt(links + x, y0 + y, DRUCK);
    }
  }
  return { x: links, y: y0, breite: teil.breitePunkte, hoehe: teil.hoehePunkte };
}

/**
 * @param {Uint8Array | number[]} bytes an ESC/POS document
 * @param {{breitePunkte?: number}} [optionen] printable dots of the paper: 576 (80 mm) or 384 (58 mm)
 * @returns {{breite: number, hoehe: number, rgba: Buffer, raster: {x: number, y: number, breite: number, hoehe: number}[]}}
 *   the picture, and where each raster image landed in it
 */
export function bonBild(bytes, { breitePunkte = 576 } = {}) {
  const plan = planen(dokumentLesen(bytes), breitePunkte);
  const hoehe = OBEN * 2 + plan.reduce((summe, s) => summe + s.hoehe, 0);
  const leinwand = new Leinwand(breitePunkte + 2 * RAND, hoehe);
  const raster = [];
  let y = OBEN;
  for (const schritt of plan) {
    if (schritt.art === 'text') textMalen(leinwand, schritt, RAND, y, breitePunkte);
    else if (schritt.art === 'qr') qrMalen(leinwand, schritt, RAND, y, breitePunkte);
    else if (schritt.art === 'raster') raster.push(rasterMalen(leinwand, schritt.teil, RAND, y, breitePunkte));
    else if (schritt.art === 'schnitt') {
      for (let x = 0; x < leinwand.breite; x += 12) leinwand.flaeche(x, y + 11, 7, 2, SCHNITT);
    }
    y += schritt.hoehe;
  }
  return { breite: leinwand.breite, hoehe, rgba: leinwand.rgba, raster };
}

/** The picture as PNG file bytes. */
export function bildAlsPng(bild) {
  const png = new PNG({ width: bild.breite, height: bild.hoehe });
  bild.rgba.copy(png.data);
  return PNG.sync.write(png);
}

/** An ESC/POS document straight to PNG file bytes. */
export function bonAlsPng(bytes, optionen) {
  return bildAlsPng(bonBild(bytes, optionen));
}
