// A fake host whose print commands record the documents they get, and a clock
// that runs node:test's mock timers forward while letting promises settle.

import { mock } from 'node:test';
import { FalscheBruecke } from '../hilfen/host.js';
import { testUmgebung } from '../hilfen/umgebung.js';
import { zustandZuruecksetzen } from '../../../ui/station/zustand.js';
import { warteschlangeZuruecksetzen } from '../../../ui/druck/warteschlange.js';

/**
 * Clears the queue's and the state's timers while the mock clock that made
 * them is still on: clearing a timer of an earlier mock session corrupts the
 * current session's timer list in node:test.
 */
export function aufraeumen() {
  warteschlangeZuruecksetzen();
  zustandZuruecksetzen();
  mock.timers.reset();
}

export const START = Date.UTC(2025, 2, 5, 17, 0);

/** Lets every pending promise continuation run (setImmediate is not mocked). */
export const ruhe = () => new Promise((fertig) => setImmediate(fertig));

/**
 * @param {{speicher?: object, fehler?: (aufruf: object, gedruckt: object[]) => string | null}} [optionen]
 *   `fehler` returns the host's failure text for a print call, or null to print it
 */
export function druckUmgebung(optionen = {}) {
  aufraeumen();
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: START });
  const bruecke = new FalscheBruecke();
  const umgebung = testUmgebung({ bruecke, speicher: optionen.speicher ?? {} });
  zustandZuruecksetzen();
  const gedruckt = [];
  const versuche = [];
  let fehler = optionen.fehler ?? (() => null);
  const drucken = (befehl) => (argumente) => {
    const aufruf = { befehl, ...argumente, zeit: Date.now(), bytes: Buffer.from(argumente.daten, 'base64') };
    versuche.push(aufruf);
    const text = fehler(aufruf, gedruckt);
    if (text) throw new Error(text);
    gedruckt.push(aufruf);
    return null;
  };
  bruecke.antworte('drucken_netz', drucken('drucken_netz'));
  bruecke.antworte('drucken_windows', drucken('drucken_windows'));
  return {
    ...umgebung,
    gedruckt,
    versuche,
    /** Changes which print calls fail from now on. */
    fehlerSetzen(fn) {
      fehler = fn;
    },
    /** Runs the clock forward in 1-s steps, letting every step's work finish. */
    async laufen(ms) {
      for (let rest = ms; rest > 0; rest -= 1000) {
        mock.timers.tick(Math.min(1000, rest));
        await ruhe();
      }
    },
  };
}

export const THEKE_NETZ = JSON.stringify({ address: 'tcp:192.168.178.50:9100', name: 'Netzwerkdrucker 192.168.178.50' });
export const KUECHE_WIN = JSON.stringify({ address: 'win:Küche TM-T20', name: 'Küche TM-T20' });
