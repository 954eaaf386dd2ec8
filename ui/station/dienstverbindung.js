// The station's one WebSocket to the Service: connect, reconnect with back-off, heartbeat and
// silence supervision, and requests answered by a correlated "status.antwort". The class knows
// nothing of the station's state; it reports messages and state changes to its two callbacks.

import { umgebung } from './umgebung.js';
import { bestellungGueltig } from './bestellung.js';

export const HEARTBEAT_MS = 30000;
export const PONG_WARTEN_MS = 15000;
export const STILLE_MS = 45000;
export const ANFRAGE_MS = 10000;
export const ERSTE_WARTEZEIT_MS = 1000;
export const MAX_WARTEZEIT_MS = 30000;
export const CODE_NICHT_WIEDER = 4001;
export const CODE_SPAETER = 4002;

const OFFEN = 1;
const VERBINDET = 0;

/** The socket address for a pairing: base address, "/geraet?key=" and the URL-encoded key. */
export function dienstAdresse(apiUrl, schluessel) {
  return `${String(apiUrl).replace(/\/$/, '')}/geraet?key=${encodeURIComponent(schluessel)}`;
}

// A field named like one of the conversions every object inherits ("toString", "valueOf") would
// shadow it, and the first String() or sort of that order would throw, in the store, the alarm
// and every later render. No Service field is named so; such fields are dropped while parsing.
function ohneUmwandlungsfelder(schluessel, wert) {
  return schluessel === 'toString' || schluessel === 'valueOf' ? undefined : wert;
}

export class DienstVerbindung {
  /**
   * @param {string} apiUrl
   * @param {string} schluessel
   * @param {() => Promise<number|null>} akkuLesen
   * @param {string} appVersion
   * @param {(nachricht: object) => void} beiNachricht
   * @param {(zustand: string) => void} beiZustand
   */
  constructor(apiUrl, schluessel, akkuLesen, appVersion, beiNachricht, beiZustand) {
    this.apiUrl = apiUrl;
    this.schluessel = schluessel;
    this.akkuLesen = akkuLesen;
    this.appVersion = appVersion;
    this.beiNachricht = beiNachricht;
    this.beiZustand = beiZustand;
    this.ws = null;
    this.timer = null;
    this.heartbeat = null;
    this.wartezeit = ERSTE_WARTEZEIT_MS;
    this.beendet = false;
    this.letzteNachricht = 0;
    this.pongBekannt = false;
    this.pongTimer = null;
    /** @type {Map<string, {fertig: (antwort: object|null) => void, timer: unknown}>} */
    this.offeneAnfragen = new Map();
    this.zustand = 'getrennt';
    // Counts every frame, so the pong timer can tell "nothing arrived" even within one millisecond.
    this.nachrichtenZaehler = 0;
  }

  get #konsole() {
    return umgebung.konsole;
  }

  starten() {
    this.beendet = false;
    const ws = this.ws;
    if (ws && ws.readyState === VERBINDET) return;
    if (ws && ws.readyState === OFFEN) {
      if (this.pongBekannt && umgebung.jetzt() - this.letzteNachricht > STILLE_MS) {
        this.#konsole.warn('Verbindung lange still – wird neu aufgebaut');
        this.neuAufbauen();
      } else {
        this.heartbeatSenden();
      }
      return;
    }
    this.#versuchAbbrechen();
    this.verbinden();
  }

  beenden() {
    this.beendet = true;
    this.#versuchAbbrechen();
    this.#socketTimerStoppen();
    this.anfragenAbbrechen();
    const ws = this.ws;
    this.ws = null;
    if (ws) this.#schliessen(ws);
    this.setzeZustand('getrennt');
  }

  /** @returns {boolean} whether the message went out on an open socket */
  senden(nachricht) {
    const ws = this.ws;
    if (ws && ws.readyState === OFFEN) {
      try {
        ws.send(JSON.stringify(nachricht));
      } catch (fehler) {
        this.#konsole.warn(`Nachricht „${nachricht.typ}“ nicht gesendet – ${fehler?.message ?? fehler}`);
        return false;
      }
      if (nachricht.typ === 'status') {
        this.#konsole.info(`Status gesendet: ${nachricht.status} für ${nachricht.orderId}`);
      }
      return true;
    }
    if (nachricht.typ !== 'heartbeat') {
      this.#konsole.warn(
        `Nachricht „${nachricht.typ}“ nicht gesendet – keine offene Verbindung (Zustand ${this.zustand})`,
      );
    }
    return false;
  }

  /** @returns {false|Promise<{ok: boolean, text?: string, bestellung?: object}|null>} */
  statusAnfragen(felder) {
    return this.#anfragen((anfrageId) => ({ typ: 'status', ...felder, anfrageId }));
  }

  /** @returns {false|Promise<{ok: boolean, text?: string, bestellung?: object}|null>} */
  fahrerAnfragen(orderId, fahrerId) {
    return this.#anfragen((anfrageId) => ({ typ: 'fahrer', orderId, fahrerId: fahrerId ?? null, anfrageId }));
  }

  anfragenAbbrechen() {
    const offen = [...this.offeneAnfragen.values()];
    this.offeneAnfragen.clear();
    for (const { fertig, timer } of offen) {
      clearTimeout(timer);
      fertig(null);
    }
  }

  neuAufbauen() {
    this.altesSchliessen();
    this.anfragenAbbrechen();
    this.setzeZustand('getrennt');
    this.wartezeit = ERSTE_WARTEZEIT_MS;
    this.#versuchAbbrechen();
    this.verbinden();
  }

  setzeZustand(zustand) {
    this.zustand = zustand;
    this.beiZustand(zustand);
  }

  altesSchliessen() {
    this.#socketTimerStoppen();
    const ws = this.ws;
    this.ws = null;
    if (ws) this.#schliessen(ws);
  }

  verbinden() {
    if (this.beendet) return;
    this.altesSchliessen();
    this.setzeZustand('verbinde');
    let ws;
    try {
      ws = new umgebung.WebSocket(dienstAdresse(this.apiUrl, this.schluessel));
    } catch {
      this.neuVersuchen();
      return;
    }
    this.ws = ws;
    this.pongBekannt = false;
    this.letzteNachricht = umgebung.jetzt();
    ws.onopen = () => this.#geoeffnet(ws);
    ws.onmessage = (ereignis) => this.#empfangen(ws, ereignis);
    ws.onclose = (ereignis) => this.#geschlossen(ws, ereignis);
    ws.onerror = () => {
      if (ws === this.ws) this.#schliessen(ws);
    };
  }

  async heartbeatSenden() {
    const ws = this.ws;
    let akku = null;
    try {
      akku = await this.akkuLesen();
    } catch {
      akku = null;
    }
    if (!ws || ws !== this.ws) return;
    const zaehler = this.nachrichtenZaehler;
    const gesendet = this.senden({ typ: 'heartbeat', akku: akku ?? null, appVersion: this.appVersion, pong: true });
    if (!gesendet) return;
    clearTimeout(this.pongTimer);
    this.pongTimer = setTimeout(() => {
      this.pongTimer = null;
      if (ws === this.ws && this.pongBekannt && this.nachrichtenZaehler === zaehler) {
        this.#konsole.warn('Keine Antwort auf Heartbeat – Verbindung wird neu aufgebaut');
        this.neuAufbauen();
      }
    }, PONG_WARTEN_MS);
  }

  neuVersuchen() {
    if (this.beendet) return;
    this.#versuchAbbrechen();
    this.timer = setTimeout(() => {
      this.timer = null;
      this.verbinden();
    }, this.wartezeit);
    this.wartezeit = Math.min(this.wartezeit * 2, MAX_WARTEZEIT_MS);
  }

  // --- socket events; each acts only for the current socket ---

  #geoeffnet(ws) {
    if (ws !== this.ws) return;
    this.wartezeit = ERSTE_WARTEZEIT_MS;
    this.letzteNachricht = umgebung.jetzt();
    this.setzeZustand('verbunden');
    this.heartbeatSenden();
    clearInterval(this.heartbeat);
    this.heartbeat = setInterval(() => this.heartbeatSenden(), HEARTBEAT_MS);
  }

  #geschlossen(ws, ereignis) {
    if (ws !== this.ws) return;
    this.#socketTimerStoppen();
    this.ws = null;
    this.anfragenAbbrechen();
    this.setzeZustand('getrennt');
    const code = ereignis?.code;
    if (code === CODE_NICHT_WIEDER) return;
    if (code === CODE_SPAETER) this.wartezeit = MAX_WARTEZEIT_MS;
    this.neuVersuchen();
  }

  #empfangen(ws, ereignis) {
    if (ws !== this.ws) return;
    this.letzteNachricht = umgebung.jetzt();
    this.nachrichtenZaehler++;
    let nachricht;
    try {
      nachricht = JSON.parse(ereignis.data, ohneUmwandlungsfelder);
    } catch {
      return;
    }
    if (nachricht === null || typeof nachricht !== 'object' || typeof nachricht.typ !== 'string') return;
    try {
      this.#verarbeiten(nachricht);
    } catch {
      // A message the class cannot handle is dropped; the connection carries on.
    }
  }

  #verarbeiten(nachricht) {
    const { typ } = nachricht;
    if (typ === 'pong') {
      this.pongBekannt = true;
      return;
    }
    if (typ === 'status.antwort') {
      this.#antwortZuordnen(nachricht);
      return;
    }
    if (typ === 'fehler') this.#konsole.warn(`Dienst meldet Fehler: ${nachricht.text ?? ''}`);
    if (typ === 'bestellung' || typ === 'bestellung.status') {
      const b = nachricht.bestellung;
      if (!bestellungGueltig(b)) {
        // What arrived is acknowledged even when it cannot be used, so the Service does not hold
        // it as undelivered; a record without an id has nothing to acknowledge.
        if (typ === 'bestellung' && b?.id != null) this.senden({ typ: 'empfangen', orderId: b.id });
        this.#konsole.warn(`Dienst: ${typ} ohne gültige Bestellung verworfen`);
        return;
      }
      this.#konsole.info(`Dienst: ${typ} #${b.number} ${b.status}`);
      if (typ === 'bestellung') this.senden({ typ: 'empfangen', orderId: b.id });
    }
    this.beiNachricht(nachricht);
  }

  #antwortZuordnen(nachricht) {
    const eintrag = this.offeneAnfragen.get(nachricht.anfrageId);
    if (eintrag) {
      clearTimeout(eintrag.timer);
      this.offeneAnfragen.delete(nachricht.anfrageId);
      eintrag.fertig({
        ok: nachricht.ok === true,
        text: typeof nachricht.text === 'string' ? nachricht.text : undefined,
        bestellung: bestellungGueltig(nachricht.bestellung) ? nachricht.bestellung : undefined,
      });
    }
    if (nachricht.ok === false) this.#konsole.warn(`Dienst lehnt Status ab: ${nachricht.text ?? ''}`);
  }

  // --- helpers ---

  #anfragen(bauen) {
    const anfrageId = `${umgebung.jetzt().toString(36)}-${umgebung.zufall().toString(36).slice(2, 10)}`;
    if (!this.senden(bauen(anfrageId))) return false;
    return new Promise((fertig) => {
      const timer = setTimeout(() => {
        this.offeneAnfragen.delete(anfrageId);
        fertig(null);
      }, ANFRAGE_MS);
      this.offeneAnfragen.set(anfrageId, { fertig, timer });
    });
  }

  #versuchAbbrechen() {
    clearTimeout(this.timer);
    this.timer = null;
  }

  #socketTimerStoppen() {
    clearInterval(this.heartbeat);
    this.heartbeat = null;
    clearTimeout(this.pongTimer);
    this.pongTimer = null;
  }

  #schliessen(ws) {
    try {
      ws.close();
    } catch {
      // Closing a socket that is already gone is no failure.
    }
  }
}
