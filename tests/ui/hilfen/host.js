// A recording stand-in for the host's script message handler. Every call is kept in `aufrufe`;
// answers are set per command: a value, a function of the arguments, `fehlschlag(text)` for a
// host error, or `haengt()` for a call that never returns. Like the real host it refuses a
// command that is not in the host's command contract (host/befehle.json).

import { readFileSync } from 'node:fs';

/** The host's commands: name → { argument key → type name }. */
export const befehlsvertrag = Object.freeze(
  JSON.parse(readFileSync(new URL('../../../host/befehle.json', import.meta.url), 'utf8')),
);

const FEHLSCHLAG = Symbol('fehlschlag');
const HAENGT = Symbol('haengt');

export function fehlschlag(text) {
  return { [FEHLSCHLAG]: text };
}

export function haengt() {
  return { [HAENGT]: true };
}

export class FalscheBruecke {
  constructor(antworten = {}) {
    /** @type {{befehl: string, argumente: object}[]} */
    this.aufrufe = [];
    this.antworten = { app_version: '1.2.3', lautstaerke_pruefen: { stumm: false, pegel: 0.8 }, ...antworten };
    /** Secrets as a real secret store would keep them. */
    this.geheimnisse = new Map();
  }

  antworte(befehl, antwort) {
    this.antworten[befehl] = antwort;
  }

  /** Calls of one command, or all calls. */
  befehle(befehl) {
    return this.aufrufe.filter((a) => !befehl || a.befehl === befehl);
  }

  async postMessage(nachricht) {
    // The real bridge hands over a structured clone; copying keeps later changes out of the record.
    const { befehl, argumente } = JSON.parse(JSON.stringify(nachricht));
    this.aufrufe.push({ befehl, argumente });
    if (!Object.hasOwn(befehlsvertrag, befehl)) throw new Error(`Unbekannter Befehl „${befehl}“`);
    let antwort = this.antworten[befehl];
    if (antwort === undefined) antwort = this.#standard(befehl, argumente);
    if (typeof antwort === 'function') antwort = await antwort(argumente);
    if (antwort && antwort[HAENGT]) return new Promise(() => {});
    if (antwort && antwort[FEHLSCHLAG] !== undefined) throw new Error(antwort[FEHLSCHLAG]);
    return antwort === undefined ? null : antwort;
  }

  #standard(befehl, argumente) {
    if (befehl === 'geheimnis_lesen') return this.geheimnisse.get(argumente.name) ?? null;
    if (befehl === 'geheimnis_schreiben') {
      if (argumente.wert == null) this.geheimnisse.delete(argumente.name);
      else this.geheimnisse.set(argumente.name, argumente.wert);
      return null;
    }
    return null;
  }
}
