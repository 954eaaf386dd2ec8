#!/usr/bin/env node
// Simulated register program for people: prints its address and the pairing code, then every
// request it receives. Type "ART VERHALTEN" and Enter to switch a behaviour while it runs
// (e.g. "buchung wartet", "info unbekannt"), "aus" to switch the register off, "an" to switch it
// back on.
//
//   node sim/kasse/cli.js [--port N] [--code NNNNNN]
//
// Without --port it takes the register's usual port 47811, or any free port when that is taken.
// First lines on stdout: "Kassen-Simulator bereit: 127.0.0.1:{port}" and "Kopplungscode: NNNNNN".

import readline from 'node:readline';
import { kassenSimulatorStarten, VERHALTEN } from './index.js';

const STANDARD_PORT = 47811;

function argumente(liste) {
  const werte = { port: null, code: undefined };
  for (let i = 0; i < liste.length; i += 1) {
    const [name, wert] = [liste[i], liste[i + 1]];
    if (name === '--port') werte.port = Number(wert);
    else if (name === '--code') werte.code = wert;
    else if (name === '--hilfe' || name === '-h') werte.hilfe = true;
    else throw new Error(`Unbekanntes Argument: ${name}`);
    if (name !== '--hilfe' && name !== '-h') i += 1;
  }
  if (werte.port !== null && (!Number.isInteger(werte.port) || werte.port < 0 || werte.port > 65535)) {
    throw new Error('--port: 0 bis 65535');
  }
  if (werte.code !== undefined && !/^\d{6}$/.test(werte.code)) throw new Error('--code: sechs Ziffern');
  return werte;
}

async function starten(werte) {
  if (werte.port !== null) return kassenSimulatorStarten({ port: werte.port, code: werte.code });
  try {
    return await kassenSimulatorStarten({ port: STANDARD_PORT, code: werte.code });
  } catch (fehler) {
    if (fehler.code !== 'EADDRINUSE') throw fehler;
    return kassenSimulatorStarten({ port: 0, code: werte.code });
  }
}

function verhaltenHilfe() {
  return Object.entries(VERHALTEN)
    .map(([art, liste]) => `  ${art} ${liste.join('|')}`)
    .join('\n');
}

async function main() {
  const werte = argumente(process.argv.slice(2));
  if (werte.hilfe) {
    console.log(`node sim/kasse/cli.js [--port N] [--code NNNNNN]\nVerhalten zur Laufzeit:\n${verhaltenHilfe()}\n  aus | an`);
    return;
  }
  const kasse = await starten(werte);
  console.log(`Kassen-Simulator bereit: ${kasse.adresse}`);
  console.log(`Kopplungscode: ${kasse.code}`);
  kasse.on('anfrage', (a) => console.log(`${a.methode} ${a.pfad}`));
  kasse.on('buchung', (b) => {
    const status = b.status === null ? 'keine Antwort' : `Status ${b.status}`;
    console.log(`Buchung ${b.daten?.nummer ?? '?'} (${b.id ?? 'ohne id'}): ${status}`);
  });

  const eingabe = readline.createInterface({ input: process.stdin });
  eingabe.on('line', async (zeile) => {
    const [art, wert] = zeile.trim().split(/\s+/);
    try {
      if (!art) return;
      if (art === 'aus') await kasse.ausschalten();
      else if (art === 'an') await kasse.einschalten();
      else kasse.setze({ [art]: wert });
      console.log(`Kasse: ${zeile.trim()}`);
    } catch (fehler) {
      console.error(`${fehler.message}\n${verhaltenHilfe()}`);
    }
  });

  const beenden = async () => {
    eingabe.close();
    await kasse.close();
    process.exit(0);
  };
  process.on('SIGINT', beenden);
  process.on('SIGTERM', beenden);
}

main().catch((fehler) => {
  console.error(fehler.code === 'EADDRINUSE' ? 'Port belegt – einen anderen mit --port wählen (0 = irgendein freier).' : fehler.message);
  process.exit(1);
});
