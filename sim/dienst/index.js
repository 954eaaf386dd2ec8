/**
 * Simulated Service on loopback: the HTTP pairing request and the station's WebSocket, with
 * everything the station relies on, switchable from tests, the demo and the command line.
 *
 *   import { dienstStarten } from '../../sim/dienst/index.js';
 *   const dienst = await dienstStarten({ port: 0 });
 *   dienst.url                      'ws://127.0.0.1:{port}', the station's server address
 *   dienst.codeAusgeben()           a fresh 6-digit pairing code ('123456'), valid for 10 minutes
 *   dienst.geraetAnlegen(name)      a device key without pairing (tests that start paired)
 *   dienst.bestellungSenden(b)      store an order and push "bestellung"; neueBestellung() makes one up
 *   dienst.statusAendern(id, s)     change an order and push "bestellung.status"
 *   dienst.vergessen(pruefung)      drop the orders pruefung(b) picks from the list (the day's list
 *                                   rolling over); the next greeting no longer brings them
 *   dienst.antwortSetzen(regel)     how "status"/"fahrer" requests are answered:
 *                                   'ok' | 'nie' | { ablehnen: 'Text' } | { spaet: ms, dann?: regel }
 *                                   | (nachricht) => one of these
 *   dienst.pongSetzen(false)        stop answering heartbeats with "pong"
 *   dienst.schliessen(code)         close every station socket with a code (4001, 4002, …)
 *   dienst.abbrechen()              drop every socket without a close frame
 *   dienst.einstellungenSenden(d), fahrerSenden(f), pauseSetzen(an), fahrerAbrechnungSenden(tag, zeilen),
 *   dienst.entfernen(), fehlerSenden(text), hinweisSenden(text), senden(nachricht), rohSenden(text)
 *   dienst.empfangen                every message the stations sent, parsed, in arrival order
 *   await dienst.warteAufNachricht('empfangen', { ab: dienst.marke() })   no sleeps needed
 *   await dienst.warteAufVerbindung({ ab: n })  the (n+1)-th station connection
 *   await dienst.ruhe()             no socket of any station open on the simulator's side any more
 *   dienst.kopplungSetzen(regel)    pairing answers: 'ok' | 'nie' | { status, text }
 *   dienst.demoStarten({ tempo })   realistic orders every `tempo` seconds while a station is connected
 *   await dienst.close()
 * Events: 'nachricht' (message, verbindung), 'verbindung', 'trennung', 'gekoppelt' ({code, name}).
 *
 * It listens only on 127.0.0.1. Timers inside the simulator are the real ones, even while a
 * test has replaced the global timers with fake ones to drive the station's clock.
 *
 * Fake timers (node:test mock.timers) and real sockets: enable the fake timers before the station
 * connects, and before mock.timers.reset() end the connection and wait until both ends are closed
 * (the station's sockets CLOSED and `await dienst.ruhe()`). The ws library arms a close timer on
 * the global clock; cleared later under a new fake clock, node's fake timers drop an unrelated
 * timer from their queue and the next test stalls.
 * Both workarounds (the saved real timers here, the closing order in tests/ui/hilfen/dienst.js)
 * can go once node:test's mock timers ignore a clearTimeout for a timer they did not create
 * (the node 20 they run on still drops an unrelated one).
 */

import http from 'node:http';
import { EventEmitter } from 'node:events';
import { randomBytes, randomInt } from 'node:crypto';
import { WebSocketServer } from 'ws';
import { DEMO_ANFANGSTEMPO_S, DEMO_TEMPO_S, demoAbstand, demoBestellung, demoFahrer, demoVerlauf, zufallsquelle } from './demo.js';

export { DEMO_ANFANGSTEMPO_S, DEMO_TEMPO_S } from './demo.js';

const LOOPBACK = '127.0.0.1';
const echtesSetTimeout = globalThis.setTimeout;
const echtesClearTimeout = globalThis.clearTimeout;

export const ABLEHN_TEXTE = Object.freeze({
  geschlossen: 'Wir haben bereits geschlossen.',
  ausgelastet: 'Wir sind gerade ausgelastet und können nicht rechtzeitig liefern.',
  adresse: 'Die Lieferadresse liegt außerhalb unseres Liefergebiets.',
  ausverkauft: 'Ein bestellter Artikel ist leider ausverkauft.',
});

// What the Service lets the station change, from → allowed targets.
const UEBERGAENGE = Object.freeze({
  NEU: ['ANGENOMMEN', 'ABGELEHNT'],
  ANGENOMMEN: ['ANGENOMMEN', 'UNTERWEGS', 'ABHOLBEREIT', 'ERLEDIGT'],
  UNTERWEGS: ['ERLEDIGT'],
  ABHOLBEREIT: ['ERLEDIGT'],
});

export const TEXT_CODE_FALSCH = 'Der Code ist ungültig oder abgelaufen.';

/**
 * @param {{port?: number, host?: string, restaurantName?: string, demo?: boolean, tempo?: number,
 *   seed?: number, jetzt?: () => number}} [optionen]
 */
export async function dienstStarten(optionen = {}) {
  if (optionen.host && optionen.host !== LOOPBACK) {
    throw new Error(`Der Dienst-Simulator lauscht nur auf ${LOOPBACK}`);
  }
  const dienst = new SimulierterDienst(optionen);
  await dienst.lauschen(optionen.port ?? 0);
  if (optionen.demo) dienst.demoStarten({ tempo: optionen.tempo });
  return dienst;
}

class SimulierterDienst extends EventEmitter {
  constructor(optionen) {
    super();
    this.jetzt = optionen.jetzt ?? (() => Date.now());
    this.zufall = zufallsquelle(optionen.seed ?? Date.now());
    this.nummer = 1000;
    this.restaurant = { name: optionen.restaurantName ?? 'Pizzeria Bella Napoli' };
    this.drucker = { printsEnabled: true, copies: 1, paperWidth: 80, kitchenFooter: true, mapsQr: true,
      printerAddress: null, printerName: null };
    this.fahrer = { modus: 'OPTIONAL', aufBon: true, liste: demoFahrer() };
    this.pause = false;
    this.logoUrl = null;
    /** @type {Map<string, object>} */
    this.bestellungen = new Map();
    /** @type {Map<string, {bis: number}>} */
    this.codes = new Map();
    /** @type {Map<string, {name: string}>} */
    this.geraete = new Map();
    /** @type {object[]} */
    this.empfangen = [];
    /** @type {object[]} */
    this.kopplungsAnfragen = [];
    /** @type {Set<{ws: import('ws').WebSocket, schluessel: string, geraet: {name: string}}>} */
    this.verbindungen = new Set();
    this.verbindungsZaehler = 0;
    this.antwortRegel = 'ok';
    this.kopplungRegel = 'ok';
    this.pongAn = true;
    this.statusPush = true;
    this.annehmen = true;
    this.demoTimer = null;
    this.wartende = new Set();
    this.offeneTimer = new Set();
    this.haengendeAntworten = new Set();
  }

  // ---------- lifecycle ----------

  lauschen(port) {
    this.http = http.createServer((anfrage, antwort) => this.#http(anfrage, antwort));
    this.wss = new WebSocketServer({ noServer: true, maxPayload: 1 << 20 });
    this.http.on('upgrade', (anfrage, socket, kopf) => this.#upgrade(anfrage, socket, kopf));
    return new Promise((fertig, fehler) => {
      this.http.once('error', fehler);
      this.http.listen(port, LOOPBACK, () => {
        this.port = this.http.address().port;
        this.host = LOOPBACK;
        this.url = `ws://${LOOPBACK}:${this.port}`;
        this.httpUrl = `http://${LOOPBACK}:${this.port}`;
        fertig();
      });
    });
  }

  async close() {
    this.demoStoppen();
    for (const t of this.offeneTimer) echtesClearTimeout(t);
    this.offeneTimer.clear();
    for (const w of this.wartende) w.abbrechen(new Error('Dienst-Simulator beendet'));
    for (const a of this.haengendeAntworten) a.destroy();
    for (const v of this.verbindungen) v.ws.terminate();
    await new Promise((fertig) => this.wss.close(() => fertig()));
    this.http.closeAllConnections?.();
    await new Promise((fertig) => this.http.close(() => fertig()));
  }

  #spaeter(ms, fn) {
    const t = echtesSetTimeout(() => {
      this.offeneTimer.delete(t);
      fn();
    }, ms);
    t.unref?.();
    this.offeneTimer.add(t);
    return t;
  }

  // ---------- pairing over HTTP ----------

  /** A fresh pairing code, valid once within `gueltigMs`. */
  codeAusgeben({ gueltigMs = 600000, code } = {}) {
    let neu = code;
    while (!neu || this.codes.has(neu)) neu = String(randomInt(0, 1000000)).padStart(6, '0');
    this.codes.set(neu, { bis: this.jetzt() + gueltigMs });
    return neu;
  }

  /** A device key for a station that should start paired. */
  geraetAnlegen(name = 'PC Kasse') {
    const schluessel = randomBytes(24).toString('base64url');
    this.geraete.set(schluessel, { name });
    return schluessel;
  }

  /** How POST /koppeln answers: 'ok' (check codes), 'nie' (no answer), or a raw {status, text}. */
  kopplungSetzen(regel) {
    this.kopplungRegel = regel;
  }

  #cors(anfrage, antwort) {
    const herkunft = anfrage.headers.origin;
    if (herkunft) {
      antwort.setHeader('access-control-allow-origin', herkunft);
      antwort.setHeader('vary', 'origin');
      antwort.setHeader('access-control-allow-methods', 'POST, OPTIONS');
      antwort.setHeader('access-control-allow-headers', 'content-type');
      antwort.setHeader('access-control-max-age', '600');
    }
  }

  #json(antwort, status, inhalt) {
    antwort.writeHead(status, { 'content-type': 'application/json; charset=utf-8' });
    antwort.end(JSON.stringify(inhalt));
  }

  #http(anfrage, antwort) {
    this.#cors(anfrage, antwort);
    const pfad = new URL(anfrage.url, this.httpUrl).pathname.replace(/\/+$/, '');
    if (anfrage.method === 'OPTIONS') {
      antwort.writeHead(204);
      antwort.end();
      return;
    }
    if (pfad !== '/koppeln' || anfrage.method !== 'POST') {
      this.#json(antwort, 404, { fehler: 'Nicht gefunden.' });
      return;
    }
    let text = '';
    let zuGross = false;
    anfrage.setEncoding('utf8');
    anfrage.on('data', (teil) => {
      text += teil;
      if (text.length > 65536) {
        zuGross = true;
        anfrage.destroy();
      }
    });
    anfrage.on('end', () => {
      if (!zuGross) this.#koppeln(text, antwort);
    });
  }

  #koppeln(text, antwort) {
    let inhalt = null;
    try {
      inhalt = JSON.parse(text);
    } catch {
      inhalt = null;
    }
    this.kopplungsAnfragen.push(inhalt ?? { roh: text });
    const regel = this.kopplungRegel;
    if (regel === 'nie') {
      this.haengendeAntworten.add(antwort);
      antwort.on('close', () => this.haengendeAntworten.delete(antwort));
      return;
    }
    if (regel !== 'ok') {
      antwort.writeHead(regel.status ?? 500, { 'content-type': regel.typ ?? 'text/plain; charset=utf-8' });
      antwort.end(regel.text ?? '');
      return;
    }
    if (!inhalt || typeof inhalt !== 'object' || typeof inhalt.code !== 'string') {
      this.#json(antwort, 400, { fehler: 'Ungültige Anfrage.' });
      return;
    }
    const eintrag = this.codes.get(inhalt.code);
    if (!eintrag || eintrag.bis < this.jetzt()) {
      this.#json(antwort, 400, { fehler: TEXT_CODE_FALSCH });
      return;
    }
    this.codes.delete(inhalt.code);
    const name = typeof inhalt.name === 'string' && inhalt.name.trim() !== '' ? inhalt.name.trim() : 'PC';
    const schluessel = this.geraetAnlegen(name);
    this.#json(antwort, 200, { geraeteschluessel: schluessel, restaurant: { ...this.restaurant }, geraet: { name } });
    this.emit('gekoppelt', { code: inhalt.code, name, appVersion: inhalt.appVersion });
  }

  // ---------- the station's WebSocket ----------

  verbindungenAnnehmen(an) {
    this.annehmen = an;
  }

  #upgrade(anfrage, socket, kopf) {
    const url = new URL(anfrage.url, this.httpUrl);
    if (url.pathname !== '/geraet' || !this.annehmen) {
      socket.end('HTTP/1.1 503 Service Unavailable\r\nconnection: close\r\ncontent-length: 0\r\n\r\n');
      return;
    }
    const schluessel = url.searchParams.get('key') ?? '';
    this.wss.handleUpgrade(anfrage, socket, kopf, (ws) => this.#verbunden(ws, schluessel));
  }

  #verbunden(ws, schluessel) {
    const geraet = this.geraete.get(schluessel);
    if (!geraet) {
      // Unknown or removed device: tell it not to come back by itself.
      ws.close(4001, 'Gerät unbekannt');
      return;
    }
    const verbindung = { ws, schluessel, geraet };
    this.verbindungen.add(verbindung);
    this.verbindungsZaehler++;
    ws.on('message', (daten, binaer) => this.#nachricht(verbindung, binaer ? null : daten.toString()));
    ws.on('close', (code) => {
      this.verbindungen.delete(verbindung);
      this.emit('trennung', { verbindung, code });
    });
    ws.on('error', () => {});
    this.#an(verbindung, this.hallo(geraet));
    this.emit('verbindung', verbindung);
  }

  /** The greeting the station receives on every new connection. */
  hallo(geraet = { name: 'PC Kasse' }) {
    return {
      typ: 'hallo',
      drucker: { ...this.drucker },
      fahrer: structuredClone(this.fahrer),
      pause: this.pause,
      logoUrl: this.logoUrl,
      bestellungen: [...this.bestellungen.values()],
      restaurant: { ...this.restaurant },
      geraet: { name: geraet.name },
    };
  }

  #an(verbindung, nachricht) {
    if (verbindung.ws.readyState === verbindung.ws.OPEN) verbindung.ws.send(JSON.stringify(nachricht));
  }

  /** Sends one message to every connected station. */
  senden(nachricht) {
    for (const v of this.verbindungen) this.#an(v, nachricht);
  }

  /** Sends a raw text frame (for stations that must survive nonsense). */
  rohSenden(text) {
    for (const v of this.verbindungen) if (v.ws.readyState === v.ws.OPEN) v.ws.send(String(text));
  }

  #nachricht(verbindung, text) {
    let nachricht;
    try {
      nachricht = JSON.parse(text);
    } catch {
      nachricht = { typ: null, roh: text };
    }
    if (nachricht === null || typeof nachricht !== 'object') nachricht = { typ: null, roh: text };
    this.empfangen.push(nachricht);
    switch (nachricht.typ) {
      case 'heartbeat':
        if (this.pongAn && nachricht.pong === true) this.#an(verbindung, { typ: 'pong' });
        break;
      case 'status':
      case 'fahrer':
        this.#anfrageBeantworten(verbindung, nachricht, this.antwortRegel);
        break;
      case 'drucker':
        this.drucker = { ...this.drucker, printerAddress: nachricht.address ?? null, printerName: nachricht.name ?? null };
        this.senden({ typ: 'einstellungen', drucker: { ...this.drucker } });
        break;
      case 'fahrerAbrechnung':
        this.fahrerAbrechnungSenden();
        break;
      case 'ausweisFehlt':
        this.#ausweisFehlt(nachricht.orderId);
        break;
      default:
        break;
    }
    this.emit('nachricht', nachricht, verbindung);
  }

  // ---------- requests ----------

  /**
   * How "status" and "fahrer" requests are answered: 'ok' applies the change when the Service
   * would allow it; 'nie' never answers; { ablehnen: text } refuses; { spaet: ms, dann } answers
   * after ms (real time) by rule `dann` (default 'ok'); a function picks a rule per request.
   */
  antwortSetzen(regel) {
    this.antwortRegel = regel;
  }

  /** Whether the Service sends "bestellung.status" after a change it confirmed (default on). */
  statusPushSetzen(an) {
    this.statusPush = an;
  }

  #anfrageBeantworten(verbindung, anfrage, regel) {
    const r = typeof regel === 'function' ? regel(anfrage) : regel;
    if (r === 'nie' || r == null) return;
    if (typeof r === 'object' && 'spaet' in r) {
      this.#spaeter(r.spaet, () => this.#anfrageBeantworten(verbindung, anfrage, r.dann ?? 'ok'));
      return;
    }
    const gehalten = this.bestellungen.get(anfrage.orderId);
    if (typeof r === 'object' && 'ablehnen' in r) {
      this.#an(verbindung, { typ: 'status.antwort', anfrageId: anfrage.anfrageId, ok: false, text: r.ablehnen,
        ...(gehalten ? { bestellung: gehalten } : {}) });
      return;
    }
    const ergebnis = anfrage.typ === 'fahrer' ? this.#fahrerAnwenden(anfrage) : this.#statusAnwenden(anfrage);
    if (!ergebnis.ok) {
      this.#an(verbindung, { typ: 'status.antwort', anfrageId: anfrage.anfrageId, ok: false, text: ergebnis.text,
        ...(gehalten ? { bestellung: gehalten } : {}) });
      return;
    }
    this.bestellungen.set(ergebnis.bestellung.id, ergebnis.bestellung);
    this.#an(verbindung, { typ: 'status.antwort', anfrageId: anfrage.anfrageId, ok: true, bestellung: ergebnis.bestellung });
    if (this.statusPush) this.senden({ typ: 'bestellung.status', bestellung: ergebnis.bestellung });
    this.emit('geaendert', ergebnis.bestellung);
  }

  #fahrerSuchen(fahrerId) {
    const f = this.fahrer.liste.find((x) => x.id === fahrerId);
    if (!f) return null;
    return { id: f.id, name: f.name, ...(f.kuerzel ? { kuerzel: f.kuerzel } : {}) };
  }

  #statusAnwenden(anfrage) {
    const b = this.bestellungen.get(anfrage.orderId);
    if (!b) return { ok: false, text: 'Bestellung unbekannt.' };
    const ziel = anfrage.status;
    const erlaubt = UEBERGAENGE[b.status] ?? [];
    const artPasst = !(ziel === 'UNTERWEGS' && b.type !== 'LIEFERUNG') && !(ziel === 'ABHOLBEREIT' && b.type === 'LIEFERUNG');
    const selbst = ziel === b.status && anfrage.aktion !== 'verzoegern';
    if (!erlaubt.includes(ziel) || !artPasst || selbst) {
      return { ok: false, text: `Statuswechsel von ${b.status} nach ${ziel} ist nicht möglich.` };
    }
    const neu = { ...b, status: ziel };
    const jetzt = this.jetzt();
    const minuten = Number.isFinite(anfrage.minuten) ? anfrage.minuten : null;
    if (anfrage.aktion === 'annehmen') {
      if (b.type === 'LIEFERUNG') neu.estimatedReadyAt = new Date(jetzt + (minuten ?? 30) * 60000).toISOString();
      else neu.estimatedReadyAt = b.requestedAt ?? new Date(jetzt + 20 * 60000).toISOString();
    }
    if (anfrage.aktion === 'verzoegern') {
      if (minuten == null) return { ok: false, text: 'Bitte die Minuten angeben.' };
      neu.estimatedReadyAt = new Date(jetzt + minuten * 60000).toISOString();
    }
    if (ziel === 'ABGELEHNT') {
      if (!anfrage.grund) return { ok: false, text: 'Bitte einen Grund für die Ablehnung angeben.' };
      neu.rejectReason = ABLEHN_TEXTE[anfrage.grund] ?? String(anfrage.grund);
    }
    if (anfrage.fahrerId != null) {
      const f = this.#fahrerSuchen(anfrage.fahrerId);
      if (!f) return { ok: false, text: 'Fahrer unbekannt.' };
      neu.fahrer = f;
    }
    return { ok: true, bestellung: neu };
  }

  #fahrerAnwenden(anfrage) {
    const b = this.bestellungen.get(anfrage.orderId);
    if (!b) return { ok: false, text: 'Bestellung unbekannt.' };
    const neu = { ...b };
    if (anfrage.fahrerId == null) {
      delete neu.fahrer;
    } else {
      const f = this.#fahrerSuchen(anfrage.fahrerId);
      if (!f) return { ok: false, text: 'Fahrer unbekannt.' };
      neu.fahrer = f;
    }
    return { ok: true, bestellung: neu };
  }

  #ausweisFehlt(orderId) {
    const b = this.bestellungen.get(orderId);
    if (!b) return;
    const items = b.items.map((a) => (a.minAge || a.ageRestricted ? { ...a, notHandedOver: true } : a));
    const ageFailedCents = items.filter((a) => a.notHandedOver).reduce((s, a) => s + a.totalCents, 0);
    this.statusAendern(orderId, b.status, { items, ageFailedCents });
  }

  // ---------- pushes ----------

  /** Stores an order and pushes it as a new order. */
  bestellungSenden(b) {
    this.bestellungen.set(b.id, b);
    this.senden({ typ: 'bestellung', bestellung: b });
    return b;
  }

  /** Makes up a realistic order (see demo.js) and pushes it; `mehr` overrides fields. */
  neueBestellung(mehr = {}, optionen = {}) {
    const b = { ...demoBestellung(this.zufall, { jetzt: this.jetzt(), nummer: ++this.nummer, ...optionen }), ...mehr };
    return this.bestellungSenden(b);
  }

  /** Changes a stored order and pushes "bestellung.status". */
  statusAendern(orderId, status, mehr = {}) {
    const b = this.bestellungen.get(orderId);
    if (!b) throw new Error(`Bestellung ${orderId} ist dem Simulator unbekannt`);
    const neu = { ...b, ...mehr, status };
    this.bestellungen.set(orderId, neu);
    this.senden({ typ: 'bestellung.status', bestellung: neu });
    return neu;
  }

  einstellungenSenden(drucker = {}) {
    this.drucker = { ...this.drucker, ...drucker };
    this.senden({ typ: 'einstellungen', drucker: { ...this.drucker } });
  }

  fahrerSenden(fahrer = {}) {
    this.fahrer = { ...this.fahrer, ...fahrer };
    this.senden({ typ: 'fahrer', fahrer: structuredClone(this.fahrer) });
  }

  pauseSetzen(an) {
    this.pause = an;
    this.senden({ typ: 'pause', an });
  }

  /** Sends a driver settlement; without arguments one computed from today's finished deliveries. */
  fahrerAbrechnungSenden(tag = berlinerTag(this.jetzt()), zeilen = this.#abrechnungsZeilen()) {
    this.senden({ typ: 'fahrerAbrechnung', tag, zeilen });
  }

  #abrechnungsZeilen() {
    const zeilen = new Map();
    for (const b of this.bestellungen.values()) {
      if (b.type !== 'LIEFERUNG' || b.status !== 'ERLEDIGT' || !b.fahrer) continue;
      const z = zeilen.get(b.fahrer.id) ?? { name: b.fahrer.name, lieferungen: 0, summeCents: 0, barCents: 0,
        karteCents: 0, onlineCents: 0, nummern: [] };
      z.lieferungen++;
      z.summeCents += b.totalCents;
      if (b.paymentStatus === 'BEZAHLT' || b.paymentMethod === 'ONLINE') z.onlineCents += b.totalCents;
      else if (b.paymentMethod === 'BAR') z.barCents += b.totalCents;
      else z.karteCents += b.totalCents;
      z.nummern.push(b.number);
      zeilen.set(b.fahrer.id, z);
    }
    return [...zeilen.values()];
  }

  /** Drops the orders `pruefung` picks from the list; returns their ids. Nothing is pushed. */
  vergessen(pruefung) {
    const weg = [...this.bestellungen.values()].filter(pruefung).map((b) => b.id);
    for (const id of weg) this.bestellungen.delete(id);
    return weg;
  }

  /** Removes the device(s) at the Service: they get "entfernt" and their key stops working. */
  entfernen(schluessel) {
    for (const v of this.verbindungen) {
      if (schluessel && v.schluessel !== schluessel) continue;
      this.#an(v, { typ: 'entfernt' });
    }
    if (schluessel) this.geraete.delete(schluessel);
    else this.geraete.clear();
  }

  fehlerSenden(text) {
    this.senden({ typ: 'fehler', text });
  }

  hinweisSenden(text) {
    this.senden({ typ: 'hinweis', text });
  }

  pongSetzen(an) {
    this.pongAn = an;
  }

  /** Closes every station socket with a close code. */
  schliessen(code = 1000, grund = '') {
    for (const v of this.verbindungen) v.ws.close(code, grund);
  }

  /** Drops every station socket without a close frame (the station sees code 1006). */
  abbrechen() {
    for (const v of this.verbindungen) v.ws.terminate();
  }

  // ---------- waiting without sleeps ----------

  /** Number of messages recorded so far, for `ab`. */
  marke() {
    return this.empfangen.length;
  }

  /**
   * The first recorded message from index `ab` on that matches `filter` (a `typ` or a predicate),
   * now or when it arrives.
   */
  warteAufNachricht(filter, { ab = 0, zeit = 5000 } = {}) {
    const passt = typeof filter === 'function' ? filter : (n) => n.typ === filter;
    const schon = this.empfangen.slice(ab).find(passt);
    if (schon) return Promise.resolve(schon);
    return this.#warten('nachricht', (n) => passt(n), zeit, `Keine Nachricht ${typeof filter === 'string' ? `„${filter}“` : ''}`);
  }

  /** Resolves with the connection once more than `ab` station connections were made in total. */
  warteAufVerbindung({ ab = 0, zeit = 5000 } = {}) {
    if (this.verbindungsZaehler > ab) return Promise.resolve([...this.verbindungen].at(-1));
    return this.#warten('verbindung', () => true, zeit, 'Keine Verbindung');
  }

  /** Resolves once the simulator holds no open socket at all (also ones refused with 4001). */
  async ruhe({ zeit = 5000 } = {}) {
    const ende = performance.now() + zeit;
    while (this.wss.clients.size > 0) {
      if (performance.now() > ende) throw new Error(`Sockets nicht geschlossen binnen ${zeit} ms`);
      await new Promise((fertig) => setImmediate(fertig));
    }
  }

  /** Resolves once no station is connected. */
  warteAufTrennung({ zeit = 5000 } = {}) {
    if (this.verbindungen.size === 0) return Promise.resolve();
    return this.#warten('trennung', () => this.verbindungen.size === 0, zeit, 'Keine Trennung');
  }

  #warten(ereignis, passt, zeit, text) {
    return new Promise((fertig, fehler) => {
      const wartend = {
        abbrechen: (f) => {
          aufraeumen();
          fehler(f);
        },
      };
      const hoerer = (wert) => {
        if (!passt(wert)) return;
        aufraeumen();
        fertig(wert);
      };
      const timer = echtesSetTimeout(() => wartend.abbrechen(new Error(`${text} binnen ${zeit} ms`)), zeit);
      const aufraeumen = () => {
        echtesClearTimeout(timer);
        this.off(ereignis, hoerer);
        this.wartende.delete(wartend);
      };
      this.wartende.add(wartend);
      this.on(ereignis, hoerer);
    });
  }

  // ---------- demo mode ----------

  /**
   * Adds a history and then new orders while a station is connected: the first two about every
   * `anfangsTempo` s, so there is something to try at once, then about every `tempo` s (±50 %),
   * so that someone exploring the settings is not interrupted all the time.
   */
  demoStarten({ tempo = DEMO_TEMPO_S, anfangsTempo = DEMO_ANFANGSTEMPO_S } = {}) {
    this.demoStoppen();
    if (this.bestellungen.size === 0) {
      for (const b of demoVerlauf(this.zufall, this.jetzt())) {
        b.number = ++this.nummer;
        this.bestellungen.set(b.id, b);
      }
    }
    let neue = 0;
    const abstand = () => demoAbstand(neue, tempo, anfangsTempo);
    const takt = () => {
      if (this.verbindungen.size > 0) {
        this.#demoSchritt(abstand());
        neue += 1;
      }
      this.demoTimer = this.#spaeter(abstand() * 1000 * (0.5 + this.zufall.zahl()), takt);
    };
    this.demoTimer = this.#spaeter(Math.min(3000, abstand() * 1000), takt);
  }

  demoStoppen() {
    if (this.demoTimer) echtesClearTimeout(this.demoTimer);
    this.offeneTimer.delete(this.demoTimer);
    this.demoTimer = null;
  }

  #demoSchritt(tempo) {
    const jetzt = this.jetzt();
    // Deliveries on their way arrive after a while; the driver app closes them.
    for (const b of this.bestellungen.values()) {
      if (b.status === 'UNTERWEGS' && this.zufall.chance(0.3)) this.statusAendern(b.id, 'ERLEDIGT');
    }
    if (this.zufall.chance(0.15)) {
      // Online payment still open: the order shows up once the guest has paid.
      const b = this.neueBestellung({ status: 'ZAHLUNG_OFFEN', paymentStatus: 'OFFEN' }, { jetzt, zahlung: 'ONLINE' });
      this.#spaeter(tempo * 500, () => {
        const jetztB = this.bestellungen.get(b.id);
        if (jetztB?.status !== 'ZAHLUNG_OFFEN') return;
        this.bestellungSenden({ ...jetztB, status: 'NEU', paymentStatus: 'BEZAHLT' });
      });
      return;
    }
    this.neueBestellung({}, { jetzt });
  }
}

/** Today's business day in Berlin as "2025-01-05". */
export function berlinerTag(ms) {
  const teile = new Intl.DateTimeFormat('en-CA', { timeZone: 'Europe/Berlin', year: 'numeric', month: '2-digit', day: '2-digit' })
    .formatToParts(new Date(ms));
  const t = (art) => teile.find((x) => x.type === art).value;
  return `${t('year')}-${t('month')}-${t('day')}`;
}

export { demoBestellung, demoVerlauf, zufallsquelle } from './demo.js';
