/**
 * Virtual ESC/POS network printer (raw TCP, like port 9100) on loopback only.
 *
 *   import { druckerStarten } from '../../sim/drucker/index.js';
 *   const drucker = await druckerStarten({ port: 0, zustand: 'bereit' });
 *   drucker.host, drucker.port        '127.0.0.1' and the bound port (0 = any free port)
 *   drucker.adresse                   'tcp:127.0.0.1:{port}', the station's printer address
 *   drucker.auftraege                 every printed job: { bytes: Uint8Array, beginn, zeit, zustand, gemeldet, abgebrochen }
 *                                     (zustand: met by the first byte; gemeldet: last reported before it, null = not asked)
 *   drucker.verworfen                 jobs sent while the printer could not print (same shape), never on paper
 *   drucker.laufend()                 the jobs being received right now, as far as they came
 *   await drucker.warteAufAuftraege(n)  resolves once n jobs are stored (no sleeps needed)
 *   drucker.text(i, breite)           job i as readable text (see lesen.js)
 *   drucker.abfragen                  status queries answered so far; drucker.verbindungen: connections accepted
 *   await drucker.setzeZustand(z)     switch the printer's state, see ZUSTAENDE; or raw answers:
 *                                     setzeZustand({ eot2: 0x12, eot4: 0x1e }) (null = no answer)
 *   drucker.on('auftrag', (auftrag) => …)   also 'verworfen', 'verbindung' and 'abfrage'
 *   await drucker.close()             ends every connection and the listener
 *
 * A job is everything received on one connection, without the real-time
 * status queries (DLE EOT n) that come before the document. Status queries
 * are answered with one byte as a receipt printer does:
 *   DLE EOT 2 (offline cause): 0x12 ready, 0x16 cover open, 0x32 paper out, 0x52 error
 *   DLE EOT 4 (roll paper):    0x12 paper present, 0x7e paper out
 * Behaviour per state:
 *   'bereit'        ready; prints jobs
 *   'deckel-offen'  reports an open cover; whatever is sent lands in `verworfen`, not on paper
 *   'papier-leer'   reports paper out; whatever is sent lands in `verworfen`
 *   'fehler'        reports an error (jam, cutter); whatever is sent lands in `verworfen`
 *   'stumm'         never answers status queries, but prints (old or cheap devices)
 *   'verweigert'    not listening: connections are refused
 *   'haengt'        accepts connections, then reads and answers nothing (a frozen device)
 *
 * DLE EOT 1 and 3 are answered too (0x12 ready, 0x1a offline; 0x12, or 0x52 in 'fehler').
 * Raw answers print unless they report the cover open, paper out or an error; a job counts by
 * the state in which its first document byte arrived, as a real printer's head would have met it.
 *
 * Command line: node sim/drucker/cli.js [--port N] [--zustand Z] [--breite 32|48] [--ablage DIR]
 */

import net from 'node:net';
import { EventEmitter } from 'node:events';
import { dokumentAlsText } from './lesen.js';

export { dokumentAlsText, dokumentLesen, cp858Zeichen } from './lesen.js';

const LOOPBACK = '127.0.0.1';

/** @type {Record<string, {eot2: number | null, eot4: number | null}>} */
const ANTWORTEN = {
  'bereit': { eot2: 0x12, eot4: 0x12 },
  'deckel-offen': { eot2: 0x16, eot4: 0x12 },
  'papier-leer': { eot2: 0x32, eot4: 0x7e },
  'fehler': { eot2: 0x52, eot4: 0x12 },
  'stumm': { eot2: null, eot4: null },
  'verweigert': { eot2: null, eot4: null },
  'haengt': { eot2: null, eot4: null },
};

export const ZUSTAENDE = Object.freeze(Object.keys(ANTWORTEN));

/** Whether a printer giving these answers puts anything on paper (cover, paper-out, error bits). */
function druckt({ eot2, eot4 }) {
  return (eot2 == null || (eot2 & 0x64) === 0) && (eot4 == null || (eot4 & 0x60) !== 0x60);
}

/**
 * @param {{port?: number, zustand?: string | {eot2: number | null, eot4: number | null}}} [optionen]
 */
export async function druckerStarten({ port = 0, zustand = 'bereit' } = {}) {
  const drucker = new VirtuellerDrucker();
  await drucker.lauschen(port);
  await drucker.setzeZustand(zustand);
  return drucker;
}

class VirtuellerDrucker extends EventEmitter {
  constructor() {
    super();
    this.host = LOOPBACK;
    this.port = 0;
    /** @typedef {{bytes: Uint8Array, beginn: number, zeit: number, zustand: string, gemeldet: string | null, abgebrochen: boolean}} Auftrag */
    /** @type {Auftrag[]} */
    this.auftraege = [];
    /** @type {Auftrag[]} */
    this.verworfen = [];
    /** @type {Set<Auftragsleser>} */
    this.leser = new Set();
    this.abfragen = 0;
    this.verbindungen = 0;
    this.zustand = 'bereit';
    this.antworten = ANTWORTEN.bereit;
    /** @type {Set<net.Socket>} */
    this.sockets = new Set();
    /** Connections taken while frozen, never read: dropped when the printer comes back. */
    this.eingefroren = [];
    this.server = null;
  }

  get adresse() {
    return `tcp:${this.host}:${this.port}`;
  }

  async lauschen(port) {
    const server = net.createServer((socket) => this.annehmen(socket));
    await new Promise((fertig, fehler) => {
      server.once('error', fehler);
      server.listen({ host: LOOPBACK, port, exclusive: true }, () => {
        server.off('error', fehler);
        fertig();
      });
    });
    this.server = server;
    this.port = server.address().port;
  }

  /** Stops listening; `abwarten`: and waits until every open connection has ended. */
  async aufhoeren({ abwarten = true } = {}) {
    const server = this.server;
    this.server = null;
    if (!server) return;
    // close() gives up the port at once; its callback only comes once the last connection ends.
    const zu = new Promise((fertig) => server.close(() => fertig()));
    if (abwarten) await zu;
  }

  /** @param {string | {eot2: number | null, eot4: number | null}} zustand */
  async setzeZustand(zustand) {
    if (typeof zustand === 'object' && zustand !== null) {
      this.zustand = 'eigene';
      this.antworten = { eot2: zustand.eot2 ?? null, eot4: zustand.eot4 ?? null };
    } else if (zustand in ANTWORTEN) {
      this.zustand = zustand;
      this.antworten = ANTWORTEN[zustand];
    } else {
      throw new Error(`Unbekannter Druckerzustand „${zustand}“ (möglich: ${ZUSTAENDE.join(', ')})`);
    }
    // A frozen device that comes back has lost what it held: it never read the sender's close
    // (its socket is paused), so those connections would otherwise stay open for good.
    if (this.zustand !== 'haengt') for (const socket of this.eingefroren.splice(0)) socket.destroy();
    // A printer switched off refuses at once; a frozen connection still open need not end first.
    if (this.zustand === 'verweigert') await this.aufhoeren({ abwarten: false });
    else if (!this.server) await this.lauschen(this.port);
  }

  annehmen(socket) {
    this.verbindungen += 1;
    this.sockets.add(socket);
    socket.on('close', () => this.sockets.delete(socket));
    socket.on('error', () => {}); // a peer's reset is reported through 'close'
    this.emit('verbindung');
    if (this.zustand === 'haengt') {
      socket.pause();
      this.eingefroren.push(socket);
      return;
    }
    // The state the printer last reported before the document: did the sender know better?
    let gemeldet = null;
    const leser = new Auftragsleser((n) => {
      if (leser.bytes.length === 0) gemeldet = this.zustand;
      this.beantworten(socket, n);
    });
    this.leser.add(leser);
    let fertig = false;
    let beginn = null;
    const abschliessen = (abgebrochen) => {
      if (fertig) return;
      fertig = true;
      this.leser.delete(leser);
      const bytes = leser.ende();
      beginn ??= { zeit: Date.now(), zustand: this.zustand, druckt: druckt(this.antworten) };
      if (bytes.length > 0) this.speichern({ bytes, beginn: beginn.zeit, zeit: Date.now(), zustand: beginn.zustand, gemeldet, abgebrochen }, beginn.druckt);
    };
    socket.on('data', (chunk) => {
      leser.lesen(chunk);
      if (beginn === null && leser.bytes.length > 0) beginn = { zeit: Date.now(), zustand: this.zustand, druckt: druckt(this.antworten) };
    });
    socket.on('end', () => {
      abschliessen(false);
      socket.end();
    });
    socket.on('close', (mitFehler) => abschliessen(mitFehler));
  }

  beantworten(socket, n) {
    this.abfragen += 1;
    this.emit('abfrage', n);
    const { eot2, eot4 } = this.antworten;
    // DLE EOT 1 (printer) and 3 (errors) follow the offline cause: offline bit 0x08, error bits 0x40
    const antwort = { 1: eot2 == null ? null : eot2 === 0x12 ? 0x12 : 0x1a, 2: eot2, 3: eot2 == null ? null : 0x12 | (eot2 & 0x40), 4: eot4 }[n];
    if (antwort != null && !socket.destroyed) socket.write(Uint8Array.of(antwort));
  }

  speichern(auftrag, gedruckt) {
    (gedruckt ? this.auftraege : this.verworfen).push(auftrag);
    this.emit(gedruckt ? 'auftrag' : 'verworfen', auftrag);
  }

  /** The document bytes of every job still being received. */
  laufend() {
    return [...this.leser].filter((l) => l.bytes.length > 0).map((l) => Uint8Array.from(l.bytes));
  }

  /** @param {number} anzahl */
  warteAufAuftraege(anzahl) {
    if (this.auftraege.length >= anzahl) return Promise.resolve(this.auftraege);
    return new Promise((fertig) => {
      const pruefen = () => {
        if (this.auftraege.length < anzahl) return;
        this.off('auftrag', pruefen);
        fertig(this.auftraege);
      };
      this.on('auftrag', pruefen);
    });
  }

  /**
   * @param {number} [index] job number, default the last one
   * @param {number} [breite] characters per line
   */
  text(index = this.auftraege.length - 1, breite = 48) {
    const auftrag = this.auftraege[index];
    return auftrag ? dokumentAlsText(auftrag.bytes, breite) : '';
  }

  async close() {
    for (const socket of this.sockets) socket.destroy();
    this.sockets.clear();
    await this.aufhoeren();
  }
}

/**
 * Collects one connection's bytes and picks out DLE EOT n queries, also when
 * a query is split across reads. Queries before the first document byte are
 * not part of the job.
 */
class Auftragsleser {
  constructor(abfrage) {
    this.abfrage = abfrage;
    this.bytes = [];
    this.halt = [];
  }

  lesen(chunk) {
    for (const byte of chunk) this.byte(byte);
  }

  byte(b) {
    const h = this.halt;
    if (h.length === 0 && b === 0x10) { h.push(b); return; }
    if (h.length === 1 && b === 0x04) { h.push(b); return; }
    if (h.length === 2 && b >= 1 && b <= 4) {
      this.abfrage(b);
      if (this.bytes.length > 0) this.bytes.push(0x10, 0x04, b);
      this.halt = [];
      return;
    }
    if (h.length > 0) {
      this.bytes.push(...h);
      this.halt = [];
      this.byte(b);
      return;
    }
    this.bytes.push(b);
  }

  ende() {
    this.bytes.push(...this.halt);
    this.halt = [];
    return Uint8Array.from(this.bytes);
  }
}
