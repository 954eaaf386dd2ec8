import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { druckerStarten, ZUSTAENDE } from '../../../sim/drucker/index.js';
import { dokumentAlsText, dokumentLesen } from '../../../sim/drucker/lesen.js';
import { BonSchreiber } from '../../../ui/bon/bonschreiber.js';

const drucker = await druckerStarten();
after(() => drucker.close());

function verbinden(port = drucker.port) {
  return new Promise((fertig, fehler) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.once('connect', () => fertig(socket));
    socket.once('error', fehler);
  });
}

function naechstesByte(socket) {
  return new Promise((fertig) => socket.once('data', (chunk) => fertig(chunk[0])));
}

/** The next job the printer stores, printed or not. */
function naechsterAuftrag() {
  return new Promise((fertig) => {
    const gespeichert = (gedruckt) => (auftrag) => {
      drucker.off('auftrag', g).off('verworfen', v);
      fertig({ gedruckt, zustand: auftrag.zustand, gemeldet: auftrag.gemeldet });
    };
    const g = gespeichert(true);
    const v = gespeichert(false);
    drucker.once('auftrag', g).once('verworfen', v);
  });
}

async function abfragen(socket) {
  const warten2 = naechstesByte(socket);
  socket.write(Uint8Array.of(0x10, 0x04, 0x02));
  const eot2 = await warten2;
  const warten4 = naechstesByte(socket);
  socket.write(Uint8Array.of(0x10, 0x04, 0x04));
  return [eot2, await warten4];
}

test('status queries are answered per state', async () => {
  const erwartet = {
    'bereit': [0x12, 0x12], 'deckel-offen': [0x16, 0x12], 'papier-leer': [0x32, 0x7e], 'fehler': [0x52, 0x12],
  };
  for (const [zustand, antworten] of Object.entries(erwartet)) {
    await drucker.setzeZustand(zustand);
    const socket = await verbinden();
    assert.deepEqual(await abfragen(socket), antworten, zustand);
    socket.destroy();
  }
  await drucker.setzeZustand('fehler');
  const eot13 = await verbinden();
  const antworten = [];
  eot13.on('data', (chunk) => antworten.push(...chunk));
  eot13.write(Uint8Array.of(0x10, 0x04, 0x01, 0x10, 0x04, 0x03));
  while (antworten.length < 2) await new Promise((fertig) => eot13.once('data', fertig));
  assert.deepEqual(antworten, [0x1a, 0x52]);
  eot13.destroy();
  await drucker.setzeZustand({ eot2: 0x12, eot4: 0x1e });
  const socket = await verbinden();
  assert.deepEqual(await abfragen(socket), [0x12, 0x1e]);
  socket.destroy();
  await drucker.setzeZustand('bereit');
  assert.ok(ZUSTAENDE.includes('haengt'));
  await assert.rejects(drucker.setzeZustand('kaputt'), /Unbekannter Druckerzustand/);
});

test('a job keeps its document bytes, without the status queries in front, even when split across reads', async () => {
  const vorher = drucker.auftraege.length;
  const socket = await verbinden();
  await abfragen(socket);
  const dokument = Uint8Array.of(0x1b, 0x40, 0x41, 0x10, 0x04, 0x02, 0x42, 0x10, 0x10, 0x0a);
  socket.write(Uint8Array.of(0x10));
  const antwort = naechstesByte(socket);
  socket.write(Uint8Array.of(0x04, 0x02)); // a query split over two writes
  assert.equal(await antwort, 0x12);
  socket.end(dokument);
  const auftraege = await drucker.warteAufAuftraege(vorher + 1);
  assert.deepEqual(Array.from(auftraege[vorher].bytes), Array.from(dokument));
  assert.equal(auftraege[vorher].abgebrochen, false);
});

test('a printer reporting paper out, an open cover or an error puts nothing on paper; near end still prints', async () => {
  const faelle = [
    ['papier-leer', false], ['deckel-offen', false], ['fehler', false],
    [{ eot2: 0x12, eot4: 0x7e }, false], [{ eot2: 0x12, eot4: 0x1e }, true], ['stumm', true],
  ];
  for (const [zustand, gedruckt] of faelle) {
    await drucker.setzeZustand(zustand);
    const [vorher, verworfenVorher] = [drucker.auftraege.length, drucker.verworfen.length];
    const gespeichert = naechsterAuftrag();
    (await verbinden()).end(Uint8Array.of(0x41, 0x0a));
    assert.deepEqual(await gespeichert, { gedruckt, zustand: drucker.zustand, gemeldet: null }, JSON.stringify(zustand));
    assert.deepEqual([drucker.auftraege.length - vorher, drucker.verworfen.length - verworfenVorher],
      gedruckt ? [1, 0] : [0, 1], JSON.stringify(zustand));
  }
  // The state the first byte met decides: healed mid-job, the job still was not printed.
  await drucker.setzeZustand('papier-leer');
  const socket = await verbinden();
  assert.deepEqual(await abfragen(socket), [0x32, 0x7e]);
  const antwort = naechstesByte(socket);
  socket.write(Uint8Array.of(0x41, 0x10, 0x04, 0x02)); // the answer comes once the byte before it was read
  assert.equal(await antwort, 0x32);
  assert.deepEqual(drucker.laufend().map((b) => Array.from(b)), [[0x41, 0x10, 0x04, 0x02]], 'the job in progress shows as far as it came');
  await drucker.setzeZustand('bereit');
  const gespeichert = naechsterAuftrag();
  socket.end(Uint8Array.of(0x0a));
  assert.deepEqual(await gespeichert, { gedruckt: false, zustand: 'papier-leer', gemeldet: 'papier-leer' });
  assert.deepEqual(drucker.laufend(), []);
});

test('a connection with only status queries is no job', async () => {
  const vorher = drucker.auftraege.length;
  const verbindungen = drucker.verbindungen;
  const socket = await verbinden();
  await abfragen(socket);
  await new Promise((fertig) => socket.end(fertig));
  await new Promise((fertig) => socket.once('close', fertig));
  assert.equal(drucker.verbindungen, verbindungen + 1);
  assert.equal(drucker.auftraege.length, vorher);
});

test('a silent printer prints without answering; a refusing one is not reachable; a hanging one takes nothing', async () => {
  await drucker.setzeZustand('stumm');
  const vorher = drucker.auftraege.length;
  const stumm = await verbinden();
  let geantwortet = false;
  stumm.on('data', () => { geantwortet = true; });
  stumm.end(Uint8Array.of(0x10, 0x04, 0x02, 0x41, 0x0a));
  await drucker.warteAufAuftraege(vorher + 1);
  assert.equal(geantwortet, false);

  await drucker.setzeZustand('verweigert');
  await assert.rejects(verbinden(), { code: 'ECONNREFUSED' });

  await drucker.setzeZustand('haengt');
  const haengt = await verbinden();
  const haengtZu = new Promise((fertig) => haengt.on('close', fertig));
  haengt.on('error', () => {});
  haengt.write(Uint8Array.of(0x10, 0x04, 0x02));
  haengt.end(Uint8Array.of(0x41, 0x0a));
  // Switched off while the frozen connection is still open: refuses at once, without waiting for it.
  await drucker.setzeZustand('verweigert');
  await assert.rejects(verbinden(), { code: 'ECONNREFUSED' });
  // Back on, the frozen connection is dropped: nothing of it printed, and nothing stays open.
  await drucker.setzeZustand('bereit');
  await haengtZu;
  const danach = await verbinden();
  danach.end(Uint8Array.of(0x42, 0x0a));
  const auftraege = await drucker.warteAufAuftraege(vorher + 2);
  assert.deepEqual(Array.from(auftraege.at(-1).bytes), [0x42, 0x0a], 'the hanging connection stored nothing');
  await new Promise((fertig) => danach.on('close', fertig));
  assert.equal(drucker.sockets.size, 0);
});

test('a document reads back as text with code page 858, styles, alignment and marked codes', () => {
  const s = new BonSchreiber(32)
    .ausrichtung('mitte').gross(true).fett(true).zeile('Grüße €').gross(false).fett(false)
    .ausrichtung('rechts').invers(true).zeile('µ§°²').invers(false)
    .ausrichtung('links').hoch(true).zeile('hoch').hoch(false)
    .qr('https://example.org/ä')
    .roh(0x1d, 0x76, 0x30, 0x00, 0x02, 0x00, 0x03, 0x00, 1, 2, 3, 4, 5, 6)
    .roh(0x1b, 0x70, 0x00, 0x19, 0xfa)
    .vorschubUndSchnitt();
  const teile = dokumentLesen(s.ergebnis());
  const zeile = teile.find((t) => t.art === 'zeile');
  assert.deepEqual([zeile.text, zeile.stil.ausrichtung, zeile.stil.gross, zeile.stil.fett], ['Grüße €', 'mitte', true, true]);
  assert.equal(dokumentAlsText(s.ergebnis(), 32), [
    '    Grüße €       ‹fett, groß›',
    '                            µ§°²  ‹invers›',
    'hoch                              ‹hoch›',
    '[QR-Code: https://example.org/ä]',
    '[Rasterbild 16×3 Punkte]',
    '[Kassenlade öffnen]',
    '', '', '', '',
    '[Schnitt]',
  ].join('\n'));
});

test('the command line program prints its address and every job as text', async () => {
  const cli = fileURLToPath(new URL('../../../sim/drucker/cli.js', import.meta.url));
  const ablage = mkdtempSync(path.join(os.tmpdir(), 'kellvio-drucker-'));
  const prozess = spawn(process.execPath, [cli, '--port', '0', '--breite', '32', '--ablage', ablage],
    { stdio: ['pipe', 'pipe', 'pipe'] });
  try {
    let ausgabe = '';
    const warteAuf = (muster) => new Promise((fertig, fehler) => {
      const pruefen = () => {
        const treffer = muster.exec(ausgabe);
        if (!treffer) return;
        prozess.stdout.off('data', lesen);
        fertig(treffer);
      };
      const lesen = (chunk) => { ausgabe += chunk; pruefen(); };
      prozess.stdout.on('data', lesen);
      prozess.once('exit', (code) => fehler(new Error(`CLI beendet (${code}): ${ausgabe}`)));
      pruefen();
    });
    const [, port] = await warteAuf(/bereit: tcp:127\.0\.0\.1:(\d+)/);
    const socket = await verbinden(Number(port));
    const dokument = new BonSchreiber(32).zeile('Hallo Küche').vorschubUndSchnitt().ergebnis();
    socket.end(dokument);
    await warteAuf(/Auftrag 1: \d+ Bytes[\s\S]*Hallo Küche[\s\S]*\[Schnitt\][\s\S]*Ende Auftrag 1/);
    assert.deepEqual(Array.from(readFileSync(path.join(ablage, 'auftrag-1.bin'))), Array.from(dokument));
    prozess.stdin.write('papier-leer\n');
    await warteAuf(/Zustand: papier-leer/);
  } finally {
    prozess.kill('SIGTERM');
    rmSync(ablage, { recursive: true, force: true });
  }
});
