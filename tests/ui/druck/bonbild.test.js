import { test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import { RAND, bonBild, bonAlsPng } from '../../../sim/drucker/bild.js';
import { druckerStarten } from '../../../sim/drucker/index.js';
import { bonSeiteStarten } from '../../../sim/drucker/seite.js';
import { bonErstellen } from '../../../ui/bon/thekenbon.js';
import { lieferung } from '../bon/beispiel.js';

const DATEN = path.join(path.dirname(fileURLToPath(import.meta.url)), 'daten');
const SCHWARZ = 0;

// A raster with an irregular pattern, so a shifted or mirrored picture cannot pass by chance.
function raster(breitePunkte, hoehe) {
  const zeilenBytes = breitePunkte / 8;
  const daten = Array.from({ length: zeilenBytes * hoehe }, (_, i) => (i * 97 + (i >> 3) * 13) & 0xff);
  return [0x1d, 0x76, 0x30, 0x00, zeilenBytes, 0x00, hoehe, 0x00, ...daten];
}

// The station's own counter receipt of a delivery, led by a logo and with the drawer pulse.
function bekannterBon() {
  const bon = bonErstellen(lieferung({ ageCheck: true }), 'Pizzeria Da Toni', { paperWidth: 80, mapsQr: true, kitchenFooter: true });
  const logo = [0x1b, 0x61, 0x01, ...raster(96, 40), 0x1b, 0x61, 0x00];
  const n = bon.length;
  return Uint8Array.from([...bon.slice(0, 5), ...logo, ...bon.slice(5, n - 3), 0x1b, 0x70, 0x00, 0x19, 0xfa, ...bon.slice(n - 3)]);
}

function abweichendePunkte(a, b) {
  let anders = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 96) anders += 1;
  }
  return anders;
}

test('a known receipt looks like its reference picture', () => {
  // bon_80mm.png was checked by eye: logo, header, reverse age line, double-size total, QR code, cut.
  const referenz = PNG.sync.read(readFileSync(path.join(DATEN, 'bon_80mm.png')));
  const bild = bonBild(bekannterBon(), { breitePunkte: 576 });
  assert.deepEqual([bild.breite, bild.hoehe], [referenz.width, referenz.height]);
  const anders = abweichendePunkte(bild.rgba, referenz.data);
  assert.ok(anders <= bild.breite * bild.hoehe * 0.002, `${anders} pixels differ`);
});

test('the logo dots in the picture are exactly the raster bits sent, centred on the paper', () => {
  for (const [papier, breite, hoehe] of [[576, 288, 144], [384, 192, 96], [576, 8, 1]]) {
    const befehl = raster(breite, hoehe);
    const bild = bonBild(Uint8Array.from([0x1b, 0x40, 0x1b, 0x61, 0x01, ...befehl, 0x1b, 0x61, 0x00, 0x0a]), { breitePunkte: papier });
    const [lage] = bild.raster;
    assert.deepEqual(lage, { x: RAND + (papier - breite) / 2, y: lage.y, breite, hoehe });
    const daten = befehl.slice(8);
    for (let y = 0; y < hoehe; y += 1) {
      for (let x = 0; x < breite; x += 1) {
        const bit = (daten[y * (breite / 8) + (x >> 3)] & (0x80 >> (x & 7))) !== 0;
        const rot = bild.rgba[((lage.y + y) * bild.breite + lage.x + x) * 4];
        assert.equal(rot === SCHWARZ, bit, `${papier}: dot ${x},${y}`);
      }
    }
  }
});

test('the picture is as wide as the paper prints, margins aside', () => {
  const doc = Uint8Array.from([0x1b, 0x40, 0x41, 0x0a, 0x1d, 0x56, 0x00]);
  assert.equal(bonBild(doc, { breitePunkte: 384 }).breite, 384 + 2 * RAND);
  assert.equal(bonBild(doc).breite, 576 + 2 * RAND);
});

test('the page lists the received receipts newest first and serves each picture', async (t) => {
  const drucker = await druckerStarten();
  const ablage = mkdtempSync(path.join(os.tmpdir(), 'bonbilder-'));
  const seite = await bonSeiteStarten(drucker, { ablage });
  t.after(async () => {
    await seite.close();
    await drucker.close();
    rmSync(ablage, { recursive: true, force: true });
  });

  for (const text of ['Erster', 'Zweiter']) {
    const socket = net.connect({ host: '127.0.0.1', port: drucker.port });
    await new Promise((fertig) => socket.once('connect', fertig));
    socket.end(Uint8Array.from([0x1b, 0x40, ...Buffer.from(text), 0x0a, 0x1d, 0x56, 0x00]));
  }
  await drucker.warteAufAuftraege(2);
  while (seite.bilder.length < 2) await new Promise((fertig) => setImmediate(fertig));

  const html = await (await fetch(seite.url)).text();
  assert.ok(html.indexOf('src="/bon/2.png"') < html.indexOf('src="/bon/1.png"'), 'newest first');
  const antwort = await fetch(new URL('/bon/1.png', seite.url));
  assert.equal(antwort.headers.get('content-type'), 'image/png');
  assert.deepEqual(Buffer.from(await antwort.arrayBuffer()), bonAlsPng(drucker.auftraege[0].bytes));
  assert.equal((await fetch(new URL('/bon/9.png', seite.url))).status, 404);
  assert.deepEqual(readdirSync(ablage).sort(), ['auftrag-1.png', 'auftrag-2.png']);
});
