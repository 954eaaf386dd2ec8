/**
 * Simulated register program (Tresilo's HTTP API) on loopback only.
 *
 *   import { kassenSimulatorStarten } from '../../sim/kasse/index.js';
 *   const kasse = await kassenSimulatorStarten({ port: 0, code: '123456' });
 *   kasse.host, kasse.port, kasse.adresse   '127.0.0.1', the bound port, '127.0.0.1:{port}'
 *   kasse.code                              the pairing code the register "shows" (6 digits)
 *   kasse.schluessel                        the keys issued so far (a Set)
 *   kasse.anfragen                          every request: { methode, pfad, kopf, inhalt }
 *   kasse.buchungen                         every booking received: { id, daten, status, zeit }
 *   kasse.gebucht(id)                       how often the order was answered as booked (200)
 *   await kasse.warteAufBuchungen(n)        resolves once n bookings were answered with 200
 *   kasse.setze({ koppeln, buchung, info }) switches the behaviour, see VERHALTEN
 *   await kasse.ausschalten() / einschalten()  register off (connections refused) / on again, same port
 *   kasse.on('anfrage', (a) => …)           also 'buchung'
 *   await kasse.close()
 *
 * Keys are only known while the simulator runs; a booking or info request with an unknown key is
 * answered like a register that forgot the station (401, or `gekoppelt` false).
 *
 * Command line: node sim/kasse/cli.js [--port N] [--code NNNNNN]
 */

import http from 'node:http';
import { randomBytes, randomInt } from 'node:crypto';
import { EventEmitter } from 'node:events';

const LOOPBACK = '127.0.0.1';
const VERSION = '3.2.1';

/** The switchable behaviours per request kind; the first of each list is the default. */
export const VERHALTEN = Object.freeze({
  koppeln: Object.freeze([
    'normal', // right code: 200 with a key; wrong code: 403 with `fehler`
    'ohne-fehler', // wrong code: 403 without any JSON body
    'ohne-schluessel', // every code: 200 without a key
  ]),
  buchung: Object.freeze([
    'gebucht', // 200, `ergebnis` "gebucht" with a running `bonNr`
    'wartet', // 200, `ergebnis` "wartet" with a `hinweis`
    'wartet-ohne-hinweis', // 200, `ergebnis` "wartet" alone
    'unbekannt', // 401 with `fehler`
    'fehler', // 500 with `fehler`
    'fehler-ohne-json', // 500 with a plain text body
    'schweigen', // accepts the connection, reads the request and never answers
    'langsam', // sends the head and half of the body, the rest after `langsamMs`
    'abbruch', // sends the head and part of the body, then closes the connection
  ]),
  info: Object.freeze([
    'normal', // 200, `gekoppelt` for a known key, with `version`
    'ohne-version', // 200, `gekoppelt` for a known key, no `version`
    'unbekannt', // 200, `gekoppelt` false
  ]),
});

/**
 * @param {{port?: number, code?: string, langsamMs?: number}} [optionen]
 */
export async function kassenSimulatorStarten({ port = 0, code, langsamMs = 30000 } = {}) {
  const kasse = new KassenSimulator(code ?? String(randomInt(0, 1000000)).padStart(6, '0'), langsamMs);
  await kasse.lauschen(port);
  return kasse;
}

class KassenSimulator extends EventEmitter {
  constructor(code, langsamMs) {
    super();
    this.host = LOOPBACK;
    this.port = 0;
    this.code = code;
    this.langsamMs = langsamMs;
    this.schluessel = new Set();
    /** @type {{methode: string, pfad: string, kopf: Record<string, string|string[]|undefined>, inhalt: string}[]} */
    this.anfragen = [];
    /** @type {{id: string|null, daten: object|null, status: number|null, zeit: number}[]} */
    this.buchungen = [];
    this.verhalten = { koppeln: 'normal', buchung: 'gebucht', info: 'normal' };
    this.bonNr = 4710;
    /** @type {Set<import('node:net').Socket>} */
    this.sockets = new Set();
    /** @type {Set<NodeJS.Timeout>} */
    this.zeitgeber = new Set();
    this.server = null;
  }

  get adresse() {
    return `${this.host}:${this.port}`;
  }

  /** Switches one or more behaviours; an unknown name is a test's mistake and throws. */
  setze(teile) {
    for (const [art, wert] of Object.entries(teile)) {
      if (!VERHALTEN[art]?.includes(wert)) throw new Error(`Unbekanntes Verhalten: ${art}=${wert}`);
      this.verhalten[art] = wert;
    }
  }

  gebucht(id) {
    return this.buchungen.filter((b) => b.id === id && b.status === 200).length;
  }

  warteAufBuchungen(n) {
    const gezaehlt = () => this.buchungen.filter((b) => b.status === 200).length;
    if (gezaehlt() >= n) return Promise.resolve();
    return new Promise((fertig) => {
      const pruefen = () => {
        if (gezaehlt() < n) return;
        this.off('buchung', pruefen);
        fertig();
      };
      this.on('buchung', pruefen);
    });
  }

  async lauschen(port) {
    this.server = http.createServer((anfrage, antwort) => this.#bedienen(anfrage, antwort));
    this.server.on('connection', (socket) => {
      this.sockets.add(socket);
      socket.on('close', () => this.sockets.delete(socket));
    });
    await new Promise((fertig, fehler) => {
      this.server.once('error', fehler);
      this.server.listen(port, LOOPBACK, () => {
        this.server.off('error', fehler);
        fertig();
      });
    });
    this.port = this.server.address().port;
  }

  /** Register switched off: the listener closes, connections are refused until `einschalten`. */
  async ausschalten() {
    if (!this.server) return;
    const server = this.server;
    this.server = null;
    this.#verbindungenTrennen();
    await new Promise((fertig) => server.close(() => fertig()));
  }

  async einschalten() {
    if (!this.server) await this.lauschen(this.port);
  }

  async close() {
    await this.ausschalten();
  }

  #verbindungenTrennen() {
    for (const t of this.zeitgeber) clearTimeout(t);
    this.zeitgeber.clear();
    for (const socket of this.sockets) socket.destroy();
  }

  #spaeter(ms, fn) {
    const t = setTimeout(() => {
      this.zeitgeber.delete(t);
      fn();
    }, ms);
    this.zeitgeber.add(t);
  }

  #bedienen(anfrage, antwort) {
    const teile = [];
    anfrage.on('data', (t) => teile.push(t));
    anfrage.on('end', () => {
      const inhalt = Buffer.concat(teile).toString('utf8');
      const eintrag = { methode: anfrage.method, pfad: anfrage.url, kopf: { ...anfrage.headers }, inhalt };
      this.anfragen.push(eintrag);
      this.emit('anfrage', eintrag);
      const schluessel = /^Bearer (.+)$/.exec(anfrage.headers.authorization ?? '')?.[1] ?? null;
      if (anfrage.method === 'POST' && anfrage.url === '/tresilo/v1/koppeln') this.#koppeln(inhalt, antwort);
      else if (anfrage.method === 'POST' && anfrage.url === '/tresilo/v1/bestellungen') {
        this.#buchen(inhalt, schluessel, antwort);
      } else if (anfrage.method === 'GET' && anfrage.url === '/tresilo/v1/info') this.#info(schluessel, antwort);
      else json(antwort, 404, { fehler: 'Unbekannter Pfad' });
    });
  }

  #koppeln(inhalt, antwort) {
    const art = this.verhalten.koppeln;
    if (art === 'ohne-schluessel') return json(antwort, 200, { ok: true });
    const code = gelesen(inhalt)?.code;
    if (code !== this.code) {
      if (art === 'ohne-fehler') return text(antwort, 403, 'Forbidden');
      return json(antwort, 403, { fehler: 'Der Code stimmt nicht. Bitte den Code von der Kasse eingeben.' });
    }
    const schluessel = randomBytes(24).toString('hex');
    this.schluessel.add(schluessel);
    return json(antwort, 200, { schluessel });
  }

  #buchen(inhalt, schluessel, antwort) {
    const daten = gelesen(inhalt);
    const buchung = { id: daten?.id ?? null, daten, status: null, zeit: Date.now() };
    this.buchungen.push(buchung);
    const fertig = (status) => {
      buchung.status = status;
      this.emit('buchung', buchung);
    };
    const art = this.verhalten.buchung;
    if (art === 'schweigen') return fertig(null);
    if (art === 'unbekannt' || !this.schluessel.has(schluessel)) {
      json(antwort, 401, { fehler: 'Tresilo kennt diesen PC nicht. Bitte neu koppeln.' });
      return fertig(401);
    }
    if (daten === null || typeof daten.id !== 'string') {
      json(antwort, 400, { fehler: 'Die Buchung ist unvollständig.' });
      return fertig(400);
    }
    if (art === 'fehler') {
      json(antwort, 500, { fehler: 'Die TSE antwortet nicht.' });
      return fertig(500);
    }
    if (art === 'fehler-ohne-json') {
      text(antwort, 500, 'Internal Server Error');
      return fertig(500);
    }
    if (art === 'wartet') return fertig(json(antwort, 200, { ergebnis: 'wartet', hinweis: 'an Kasse 2 kassieren' }));
    if (art === 'wartet-ohne-hinweis') return fertig(json(antwort, 200, { ergebnis: 'wartet' }));
    this.bonNr += 1;
    const koerper = Buffer.from(JSON.stringify({ ergebnis: 'gebucht', bonNr: this.bonNr }));
    if (art === 'gebucht') return fertig(senden(antwort, 200, 'application/json', koerper));
    const haelfte = Math.floor(koerper.length / 2);
    antwort.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': koerper.length });
    if (art === 'abbruch') {
      // Cut only once the start is on the wire, so the client sees a head and a broken body.
      antwort.write(koerper.subarray(0, haelfte), () => antwort.socket?.destroy());
      return fertig(null);
    }
    antwort.write(koerper.subarray(0, haelfte));
    this.#spaeter(this.langsamMs, () => antwort.end(koerper.subarray(haelfte)));
    return fertig(200);
  }

  #info(schluessel, antwort) {
    const art = this.verhalten.info;
    const gekoppelt = art !== 'unbekannt' && this.schluessel.has(schluessel);
    return json(antwort, 200, art === 'ohne-version' ? { gekoppelt } : { gekoppelt, version: VERSION });
  }
}

function gelesen(inhalt) {
  try {
    const wert = JSON.parse(inhalt);
    return wert !== null && typeof wert === 'object' ? wert : null;
  } catch {
    return null;
  }
}

function senden(antwort, status, art, koerper) {
  antwort.writeHead(status, { 'Content-Type': art, 'Content-Length': koerper.length });
  antwort.end(koerper);
  return status;
}

function json(antwort, status, wert) {
  return senden(antwort, status, 'application/json; charset=utf-8', Buffer.from(JSON.stringify(wert)));
}

function text(antwort, status, wert) {
  return senden(antwort, status, 'text/plain; charset=utf-8', Buffer.from(wert));
}
