// The logo end to end: the real program gets a loopback logoUrl from the simulated Service, its
// host downloads and rasters the image, and the counter receipt reaches the simulated printer
// with the raster in front.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { PNG } from 'pngjs';
import { sitzungStarten } from './hilfen/webdriver.js';
import { perCodeKoppeln, unbelastet } from './hilfen/station.js';
import { dienstStarten } from '../../sim/dienst/index.js';
import { druckerStarten } from '../../sim/drucker/index.js';
import { dokumentLesen } from '../../sim/drucker/lesen.js';
import { lieferung } from '../screens/hilfen/bestellungen.js';

// A black 100 × 50 logo: on 80 mm paper it prints 96 × 48 dots, every one of them black.
function schwarzesLogo() {
  const png = new PNG({ width: 100, height: 50 });
  for (let i = 0; i < png.data.length; i += 4) png.data.set([0, 0, 0, 255], i);
  return PNG.sync.write(png);
}

async function logoServerStarten() {
  const datei = schwarzesLogo();
  const server = http.createServer((anfrage, antwort) => {
    server.anfragen += 1;
    antwort.writeHead(anfrage.url === '/logo.png' ? 200 : 404, { 'Content-Type': 'image/png' });
    antwort.end(anfrage.url === '/logo.png' ? datei : undefined);
  });
  server.anfragen = 0;
  await new Promise((fertig) => server.listen({ host: '127.0.0.1', port: 0 }, fertig));
  return server;
}

test('im Programm: der Thekenbon kommt mit dem Logo als Rasterbild beim Drucker an', { timeout: 120000 }, async (t) => {
  const logoServer = await logoServerStarten();
  const dienst = await dienstStarten();
  dienst.logoUrl = `http://127.0.0.1:${logoServer.address().port}/logo.png`;
  const drucker = await druckerStarten();
  const sitzung = await sitzungStarten();
  t.after(async () => {
    await unbelastet(sitzung).catch(() => {});
    await sitzung.beenden();
    await dienst.close();
    await drucker.close();
    logoServer.close();
  });
  await unbelastet(sitzung);
  await perCodeKoppeln(sitzung, dienst, { drucker: drucker.adresse });

  const b = dienst.bestellungSenden(lieferung());
  await sitzung.element('.popup.hinweisfenster');
  const schnellwahl = await sitzung.skript(
    'return [...document.querySelectorAll(".hinweis-kasten .schnellwahl button")].findIndex((k) => k.textContent === "45 Min.") + 1');
  await sitzung.klicken(`.hinweis-kasten .schnellwahl button:nth-child(${schnellwahl})`);
  const anfrage = dienst.warteAufNachricht((n) => n.typ === 'status' && n.orderId === b.id, { zeit: 15000 });
  await sitzung.klicken('.hinweis-kasten .knopf-gruen');
  await anfrage;

  const [auftrag] = await drucker.warteAufAuftraege(1);
  const bytes = Array.from(auftrag.bytes);
  // ESC @, FS ., ESC t n, then the centred logo before the receipt's first "=" line.
  assert.deepEqual(bytes.slice(7, 18), [0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30, 0x00, 0x0c, 0x00, 0x30, 0x00]);
  const [raster] = dokumentLesen(auftrag.bytes).filter((teil) => teil.art === 'raster');
  assert.deepEqual([raster.breitePunkte, raster.hoehePunkte], [96, 48]);
  assert.ok(raster.daten.every((byte) => byte === 0xff), 'a black logo prints every dot');
  assert.equal(bytes[18 + 12 * 48 + 3], 0x3d, 'the receipt itself follows the logo');
  assert.equal(logoServer.anfragen, 1);
});
