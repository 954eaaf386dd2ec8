#!/usr/bin/env node
// Virtual receipt printer for people: prints its address, then every job it
// receives as readable text. Type a state name (e.g. "papier-leer") and Enter
// to switch its state while it runs. With --ablage every job's raw bytes are
// also written to DIR/auftrag-N.bin, and its picture to DIR/auftrag-N.png.
// Every job is also shown as a picture on a small page on loopback (--seite N
// picks its port, 0 = any free one).
//
//   node sim/drucker/cli.js [--port N] [--zustand Z] [--breite 32|48] [--ablage DIR] [--seite N]
//
// First line on stdout: "Drucker-Simulator bereit: tcp:127.0.0.1:{port} (Zustand …)",
// second: "Bon-Bilder: http://127.0.0.1:{port}/".

import readline from 'node:readline';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { druckerStarten, ZUSTAENDE } from './index.js';
import { bonSeiteStarten } from './seite.js';

function argumente(liste) {
  const werte = { port: 9100, zustand: 'bereit', breite: 48, seite: 0 };
  for (let i = 0; i < liste.length; i += 1) {
    const [name, wert] = [liste[i], liste[i + 1]];
    if (name === '--port') werte.port = Number(wert);
    else if (name === '--zustand') werte.zustand = wert;
    else if (name === '--breite') werte.breite = Number(wert);
    else if (name === '--ablage') werte.ablage = wert;
    else if (name === '--seite') werte.seite = Number(wert);
    else if (name === '--hilfe' || name === '-h') werte.hilfe = true;
    else throw new Error(`Unbekanntes Argument: ${name}`);
    if (name !== '--hilfe' && name !== '-h') i += 1;
  }
  for (const name of ['port', 'seite']) {
    if (!Number.isInteger(werte[name]) || werte[name] < 0 || werte[name] > 65535) throw new Error(`--${name}: 0 bis 65535`);
  }
  return werte;
}

async function main() {
  const werte = argumente(process.argv.slice(2));
  if (werte.hilfe) {
    console.log(`node sim/drucker/cli.js [--port N] [--zustand ${ZUSTAENDE.join('|')}] [--breite 32|48] [--ablage DIR] [--seite N]`);
    return;
  }
  if (werte.ablage) mkdirSync(werte.ablage, { recursive: true });
  const drucker = await druckerStarten({ port: werte.port, zustand: werte.zustand });
  console.log(`Drucker-Simulator bereit: ${drucker.adresse} (Zustand ${drucker.zustand})`);
  const breitePunkte = werte.breite === 32 ? 384 : 576;
  const seite = await bonSeiteStarten(drucker, { port: werte.seite, breitePunkte, ablage: werte.ablage ?? null });
  console.log(`Bon-Bilder: ${seite.url}`);
  drucker.on('auftrag', (auftrag) => {
    const nummer = drucker.auftraege.length;
    if (werte.ablage) writeFileSync(path.join(werte.ablage, `auftrag-${nummer}.bin`), auftrag.bytes);
    console.log(`\n──── Auftrag ${nummer}: ${auftrag.bytes.length} Bytes ────`);
    console.log(drucker.text(nummer - 1, werte.breite));
    console.log(`──── Ende Auftrag ${nummer} ────`);
  });
  drucker.on('verworfen', (auftrag) => console.log(`\n──── ${auftrag.bytes.length} Bytes verworfen: kein Druck im Zustand ${auftrag.zustand} ────`));
  drucker.on('abfrage', (n) => console.log(`Statusabfrage DLE EOT ${n} (Zustand ${drucker.zustand})`));

  const eingabe = readline.createInterface({ input: process.stdin });
  eingabe.on('line', async (zeile) => {
    const zustand = zeile.trim();
    if (zustand === '') return;
    try {
      await drucker.setzeZustand(zustand);
      console.log(`Zustand: ${zustand}`);
    } catch (fehler) {
      console.error(fehler.message);
    }
  });

  const beenden = async () => {
    eingabe.close();
    await seite.close();
    await drucker.close();
    process.exit(0);
  };
  process.on('SIGINT', beenden);
  process.on('SIGTERM', beenden);
}

main().catch((fehler) => {
  console.error(fehler.code === 'EADDRINUSE' ? 'Port belegt – einen anderen mit --port wählen (0 = irgendein freier).' : fehler.message);
  process.exit(1);
});
