#!/usr/bin/env node
// Draws ui/bilder/kastenschatten.png: the soft shadow of the pop-up box ("0 20px 60px #00000059",
// radius 22 px), blurred once here instead of in every frame. While an order rings, the pop-up's
// pulse repaints the whole window each frame without a GPU, and blurring that shadow took about
// 20 ms of every frame. The page lays the image around the box as a nine-slice (stil.css), so
// these measures and the ones there belong together:
//   the box sits 90 px from the left and right edges, 70 px from the top and 110 px from the
//   bottom; every slice is 202 px (outside margin + corner radius + three blur deviations).
// Run it again after changing the shadow: node scripts/kastenschatten.js
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';

const SEITE = 90; // left and right margin
const OBEN = 70;
const UNTEN = 110;
const KASTEN = 226; // the box in the picture; its middle rows and columns stretch
const RADIUS = 22;
const VERSATZ = 20; // the shadow lies this far below the box
const SIGMA = 30; // CSS blurs with half the blur radius as standard deviation
const DECKKRAFT = 0x59 / 255;
const UNTERTEILUNG = 4; // sub-samples per axis for smooth rounded edges

const breite = SEITE + KASTEN + SEITE;
const hoehe = OBEN + KASTEN + UNTEN;

// Share of each pixel covered by a rounded rectangle.
function abgerundet(x0, y0) {
  const flaeche = new Float64Array(breite * hoehe);
  const innen = (px, py) => {
    const dx = Math.max(x0 + RADIUS - px, 0, px - (x0 + KASTEN - RADIUS));
    const dy = Math.max(y0 + RADIUS - py, 0, py - (y0 + KASTEN - RADIUS));
    return px >= x0 && px <= x0 + KASTEN && py >= y0 && py <= y0 + KASTEN && dx * dx + dy * dy <= RADIUS * RADIUS;
  };
  for (let y = 0; y < hoehe; y++) {
    for (let x = 0; x < breite; x++) {
      let treffer = 0;
      for (let sy = 0; sy < UNTERTEILUNG; sy++) {
        for (let sx = 0; sx < UNTERTEILUNG; sx++) {
          if (innen(x + (sx + 0.5) / UNTERTEILUNG, y + (sy + 0.5) / UNTERTEILUNG)) treffer++;
        }
      }
      flaeche[y * breite + x] = treffer / (UNTERTEILUNG * UNTERTEILUNG);
    }
  }
  return flaeche;
}

function verwischen(werte) {
  const reichweite = 3 * SIGMA;
  const kern = Array.from({ length: 2 * reichweite + 1 }, (_, i) => Math.exp(-((i - reichweite) ** 2) / (2 * SIGMA * SIGMA)));
  const summe = kern.reduce((a, b) => a + b, 0);
  const falten = (quelle, laenge, anzahl, index) => {
    const ziel = new Float64Array(quelle.length);
    for (let n = 0; n < anzahl; n++) {
      for (let i = 0; i < laenge; i++) {
        let wert = 0;
        for (let k = -reichweite; k <= reichweite; k++) {
          const j = i + k;
          if (j >= 0 && j < laenge) wert += quelle[index(n, j)] * kern[k + reichweite];
        }
        ziel[index(n, i)] = wert / summe;
      }
    }
    return ziel;
  };
  const waagerecht = falten(werte, breite, hoehe, (zeile, x) => zeile * breite + x);
  return falten(waagerecht, hoehe, breite, (spalte, y) => y * breite + spalte);
}

// The part under the box stays in: the box's white background covers it, and its rounded,
// smoothed rim then blends over the shadow exactly as over a CSS shadow.
const schatten = verwischen(abgerundet(SEITE, OBEN + VERSATZ));
const bild = new PNG({ width: breite, height: hoehe });
for (let i = 0; i < breite * hoehe; i++) {
  bild.data[4 * i + 3] = Math.round(255 * DECKKRAFT * schatten[i]);
}
const ziel = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'ui', 'bilder', 'kastenschatten.png');
writeFileSync(ziel, PNG.sync.write(bild, { colorType: 6 }));
console.log(`${ziel}: ${breite}×${hoehe}`);
