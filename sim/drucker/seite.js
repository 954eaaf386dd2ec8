// A small web page on loopback that shows every receipt the simulated printer received as a
// picture, newest first, so the demo and support can see what the paper would look like.
//
//   import { bonSeiteStarten } from './seite.js';
//   const seite = await bonSeiteStarten(drucker, { port: 0, breitePunkte: 576, ablage: 'DIR' });
//   seite.url          'http://127.0.0.1:{port}/'
//   seite.bilder       [{ nummer, zeit, png }] in the order received (png null if it could not be drawn)
//   await seite.close()
//
// With `ablage` every picture is also written to DIR/auftrag-N.png, beside the CLI's raw bytes.

import http from 'node:http';
import path from 'node:path';
import { writeFileSync } from 'node:fs';
import { bonAlsPng } from './bild.js';

const LOOPBACK = '127.0.0.1';
const HOECHSTENS = 200; // pictures kept in memory; older ones stay only in the folder

function uhrzeit(ms) {
  return new Date(ms).toLocaleTimeString('de-DE', { hour12: false });
}

function seiteHtml(bilder) {
  const eintraege = [...bilder].reverse().map((b) => `
  <section>
    <h2>Bon ${b.nummer} · ${uhrzeit(b.zeit)} · ${b.bytes} Bytes</h2>
    ${b.png ? `<img src="/bon/${b.nummer}.png" alt="Bon ${b.nummer}">` : '<p>Dieser Bon konnte nicht als Bild gezeichnet werden.</p>'}
  </section>`).join('');
  return `<!doctype html>
<html lang="de">
<head>
<meta charset="utf-8">
<meta http-equiv="refresh" content="5">
<title>kellvio – gedruckte Bons</title>
<style>
  body { font-family: sans-serif; background: #ddd; margin: 1em; }
  section { margin: 0 0 2em; }
  h2 { font-size: 1em; font-weight: normal; color: #333; }
  img { box-shadow: 0 2px 6px rgba(0, 0, 0, .3); image-rendering: pixelated; }
</style>
</head>
<body>
<h1>Gedruckte Bons (neueste zuerst)</h1>
${eintraege || '<p>Noch keine Bons gedruckt.</p>'}
</body>
</html>
`;
}

/**
 * @param {import('node:events').EventEmitter & {auftraege: {bytes: Uint8Array, zeit: number}[]}} drucker
 * @param {{port?: number, breitePunkte?: number, ablage?: string | null}} [optionen]
 */
export async function bonSeiteStarten(drucker, { port = 0, breitePunkte = 576, ablage = null } = {}) {
  const bilder = [];

  const aufnehmen = (auftrag, nummer) => {
    let png = null;
    try {
      png = bonAlsPng(auftrag.bytes, { breitePunkte });
      if (ablage) writeFileSync(path.join(ablage, `auftrag-${nummer}.png`), png);
    } catch (fehler) {
      console.error(`Bon ${nummer} konnte nicht als Bild gezeichnet werden: ${fehler.message}`);
    }
    bilder.push({ nummer, zeit: auftrag.zeit, bytes: auftrag.bytes.length, png });
    if (bilder.length > HOECHSTENS) bilder.shift();
  };
  drucker.auftraege.forEach((auftrag, i) => aufnehmen(auftrag, i + 1));
  const neuerAuftrag = (auftrag) => aufnehmen(auftrag, drucker.auftraege.indexOf(auftrag) + 1);
  drucker.on('auftrag', neuerAuftrag);

  const server = http.createServer((anfrage, antwort) => {
    const treffer = /^\/bon\/(\d+)\.png$/.exec(anfrage.url ?? '');
    if (anfrage.url === '/') {
      antwort.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      antwort.end(seiteHtml(bilder));
    } else if (treffer && bilder.find((b) => b.nummer === Number(treffer[1]))?.png) {
      antwort.writeHead(200, { 'Content-Type': 'image/png' });
      antwort.end(bilder.find((b) => b.nummer === Number(treffer[1])).png);
    } else {
      antwort.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
      antwort.end('Nicht gefunden');
    }
  });
  await new Promise((fertig, fehler) => {
    server.once('error', fehler);
    server.listen({ host: LOOPBACK, port }, fertig);
  });

  return {
    url: `http://${LOOPBACK}:${server.address().port}/`,
    bilder,
    async close() {
      drucker.off('auftrag', neuerAuftrag);
      server.closeAllConnections();
      await new Promise((fertig) => server.close(() => fertig()));
    },
  };
}
