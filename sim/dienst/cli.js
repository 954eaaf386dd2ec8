#!/usr/bin/env node
/**
 * Simulated Service for people: prints its address and a pairing code, then what happens.
 *
 *   node sim/dienst/cli.js [--port N] [--demo] [--tempo SEKUNDEN] [--seed N] [--restaurant NAME]
 *
 * --demo adds a history of today's orders and new realistic orders while a station is connected:
 * the first two about every 20 s, then about every --tempo seconds (default 120). A new pairing code is printed after each pairing.
 * It listens on 127.0.0.1 only. Ctrl+C ends it.
 */

import { parseArgs } from 'node:util';
import { DEMO_ANFANGSTEMPO_S, DEMO_TEMPO_S, dienstStarten } from './index.js';

function optionenLesen() {
  const { values } = parseArgs({
    options: {
      port: { type: 'string', default: '0' },
      demo: { type: 'boolean', default: false },
      tempo: { type: 'string', default: String(DEMO_TEMPO_S) },
      seed: { type: 'string' },
      restaurant: { type: 'string' },
      hilfe: { type: 'boolean', short: 'h', default: false },
    },
    allowPositionals: false,
  });
  if (values.hilfe) {
    console.log('node sim/dienst/cli.js [--port N] [--demo] [--tempo SEKUNDEN] [--seed N] [--restaurant NAME]');
    process.exit(0);
  }
  const port = Number(values.port);
  const tempo = Number(values.tempo);
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`Ungültiger Port: ${values.port}`);
  if (!(tempo > 0)) throw new Error(`Ungültiges Tempo: ${values.tempo}`);
  return {
    port,
    demo: values.demo,
    tempo,
    seed: values.seed !== undefined ? Number(values.seed) : undefined,
    restaurantName: values.restaurant,
  };
}

async function main() {
  const optionen = optionenLesen();
  const dienst = await dienstStarten(optionen);
  const zeit = () => new Date().toLocaleTimeString('de-DE');
  console.log(`Dienst-Simulator läuft: ${dienst.url}`);
  console.log(`Kopplungscode: ${dienst.codeAusgeben()}`);
  if (optionen.demo) {
    const anfang = Math.min(DEMO_ANFANGSTEMPO_S, optionen.tempo);
    console.log(`Demo: die ersten zwei Bestellungen im Abstand von ~${anfang} s, danach alle ~${optionen.tempo} s eine neue, `
      + 'solange eine Station verbunden ist (--tempo SEKUNDEN ändert den Abstand).');
  }

  dienst.on('gekoppelt', ({ name }) => {
    console.log(`${zeit()} gekoppelt: ${name}`);
    console.log(`Kopplungscode: ${dienst.codeAusgeben()}`);
  });
  dienst.on('verbindung', (v) => console.log(`${zeit()} Station verbunden: ${v.geraet.name}`));
  dienst.on('trennung', ({ verbindung, code }) => console.log(`${zeit()} Station getrennt: ${verbindung.geraet.name} (${code})`));
  dienst.on('nachricht', (n) => {
    if (n.typ === 'heartbeat') return;
    const felder = ['orderId', 'status', 'aktion', 'minuten', 'grund', 'fahrerId'].filter((f) => n[f] != null)
      .map((f) => `${f}=${n[f]}`).join(' ');
    console.log(`${zeit()} ← ${n.typ ?? '(unlesbar)'} ${felder}`.trimEnd());
  });

  const ende = async () => {
    await dienst.close();
    process.exit(0);
  };
  process.on('SIGINT', ende);
  process.on('SIGTERM', ende);
}

main().catch((fehler) => {
  console.error(`Dienst-Simulator konnte nicht starten: ${fehler.message}`);
  process.exit(1);
});
