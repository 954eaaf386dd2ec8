// Puts the Web UI's side effects into a test's hands: fake storage, console, socket and,
// optionally, a recording host bridge. Call `testUmgebung()` at the start of every test.

import { umgebungSetzen } from '../../../ui/station/umgebung.js';
import { FalscherSpeicher } from './speicher.js';
import { FalscheKonsole } from './konsole.js';
import { FalscherWebSocket } from './websocket.js';
import { FalscheBruecke } from './host.js';

/**
 * @param {{speicher?: object, bruecke?: FalscheBruecke|null, imHost?: boolean, jetzt?: () => number}} [optionen]
 */
export function testUmgebung(optionen = {}) {
  const speicher = optionen.speicher instanceof FalscherSpeicher
    ? optionen.speicher
    : new FalscherSpeicher(optionen.speicher ?? {});
  const konsole = new FalscheKonsole();
  const bruecke = optionen.bruecke !== undefined ? optionen.bruecke : optionen.imHost ? new FalscheBruecke() : null;
  const bestaetigungen = [];
  const neuGeladen = [];
  const onlineHoerer = new Set();
  FalscherWebSocket.zuruecksetzen();
  let zufallsZaehler = 0;
  umgebungSetzen({
    speicher,
    konsole,
    bruecke,
    WebSocket: FalscherWebSocket,
    jetzt: optionen.jetzt ?? (() => Date.now()),
    // A task after the promise continuations that node's fake clock leaves alone, so `ruhe()`
    // and every wait on a macrotask also let an asked-for render run.
    naechsteAufgabe: (fn) => {
      setImmediate(fn);
    },
    zufall: () => ((zufallsZaehler++ * 0.137) % 1) + 0.0001,
    fetch: optionen.fetch ?? (async () => {
      throw new TypeError('fetch is not available in this test');
    }),
    bestaetigen: (text) => {
      bestaetigungen.push(text);
      return optionen.bestaetigen ?? true;
    },
    neuLaden: () => neuGeladen.push(true),
    dokument: optionen.dokument ?? null,
    onlineBeobachten: (fn) => {
      onlineHoerer.add(fn);
      return () => onlineHoerer.delete(fn);
    },
  });
  return {
    speicher,
    konsole,
    bruecke,
    bestaetigungen,
    neuGeladen,
    WebSocket: FalscherWebSocket,
    online: () => onlineHoerer.forEach((fn) => fn({ type: 'online' })),
    onlineHoerer,
  };
}

/**
 * Lets pending promise continuations settle, then waits for the next task: a render they asked
 * for has run then (see `naechsteAufgabe` above).
 */
export async function naechsteAufgabe() {
  await mikrotasks(20);
  await new Promise((weiter) => setImmediate(weiter));
}

/** Lets pending promise continuations run (fake timers do not advance microtasks). */
export async function mikrotasks(runden = 10) {
  for (let i = 0; i < runden; i++) await Promise.resolve();
}
