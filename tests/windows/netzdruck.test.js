// The core's network printing built for Windows, run under Wine against the printer simulator on
// loopback: the receipt goes out over Winsock byte for byte, and the DLE EOT answers before it
// are read (a printer that reports a problem gets nothing). Run by ctest in build-windows,
// which hands over the probe program and the Wine starter.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { druckerStarten } from '../../sim/drucker/index.js';

const probe = process.env.KELLVIO_DRUCKPROBE;
const wine = process.env.KELLVIO_WINE;
const prefix = process.env.KELLVIO_WINEPREFIX;

// ESC @, code page 858 with "Grüße" in it, every byte value once (a document may carry any),
// then feed and cut.
const bon = Buffer.concat([
  Buffer.from([0x1b, 0x40, 0x1b, 0x74, 0x13]),
  Buffer.from([0x47, 0x72, 0x81, 0xe1, 0x65, 0x0a]),
  Buffer.from(Array.from({ length: 256 }, (_, i) => i)),
  Buffer.from([0x0a, 0x1d, 0x56, 0x42, 0x00]),
]);

function drucken(port, datei) {
  return new Promise((fertig) => {
    execFile(wine, [prefix, probe, '127.0.0.1', String(port), `Z:${datei}`], { timeout: 60_000 },
      (fehler, ausgabe) => fertig({ status: fehler ? fehler.code : 0, ausgabe: ausgabe.trim() }));
  });
}

test('Netzdruck über Winsock an den Drucker-Simulator', async (t) => {
  assert.ok(probe && wine && prefix, 'KELLVIO_DRUCKPROBE, KELLVIO_WINE und KELLVIO_WINEPREFIX setzt ctest');
  const ordner = mkdtempSync(path.join(tmpdir(), 'kellvio-winsock-'));
  t.after(() => rmSync(ordner, { recursive: true, force: true }));
  const datei = path.join(ordner, 'bon.bin');
  writeFileSync(datei, bon);

  const faelle = [
    { zustand: 'bereit', status: 0, ausgabe: 'ok', abfragen: 2 },
    // No answers at all: the printer counts as ready, and the socket is still good for the receipt.
    { zustand: 'stumm', status: 0, ausgabe: 'ok', abfragen: 2 },
    { zustand: 'deckel-offen', status: 1, ausgabe: 'Drucker: Deckel offen.', abfragen: 1 },
    { zustand: 'papier-leer', status: 1, ausgabe: 'Drucker: Papier ist leer.', abfragen: 1 },
  ];
  for (const fall of faelle) {
    await t.test(fall.zustand, async () => {
      const drucker = await druckerStarten({ zustand: fall.zustand });
      try {
        const ergebnis = await drucken(drucker.port, datei);
        assert.deepEqual(ergebnis, { status: fall.status, ausgabe: fall.ausgabe });
        assert.equal(drucker.abfragen, fall.abfragen, 'DLE EOT 2, then DLE EOT 4 unless the first answer was a problem');
        if (fall.status === 0) {
          const [auftrag] = await drucker.warteAufAuftraege(1);
          assert.deepEqual(Buffer.from(auftrag.bytes), bon, 'the receipt arrives byte for byte');
          assert.equal(auftrag.abgebrochen, false);
        } else {
          assert.deepEqual([drucker.auftraege.length, drucker.verworfen.length], [0, 0], 'a printer with a problem gets no receipt');
        }
      } finally {
        await drucker.close();
      }
    });
  }

  await t.test('verweigert', async () => {
    const drucker = await druckerStarten({ zustand: 'verweigert' });
    const port = drucker.port;
    await drucker.close();
    assert.deepEqual(await drucken(port, datei),
      { status: 1, ausgabe: `Drucker 127.0.0.1:${port} nicht erreichbar – eingeschaltet und im Netzwerk?` });
  });
});
