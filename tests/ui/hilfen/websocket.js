// A WebSocket stand-in driven by the test: open it, feed it frames, close it with a code.
// Every socket created is kept in `FalscherWebSocket.alle`, newest last.

export class FalscherWebSocket {
  static CONNECTING = 0;
  static OPEN = 1;
  static CLOSING = 2;
  static CLOSED = 3;

  /** @type {FalscherWebSocket[]} */
  static alle = [];
  /** When set, the constructor throws this (a socket that cannot even be created). */
  static erstellFehler = null;

  static zuruecksetzen() {
    FalscherWebSocket.alle = [];
    FalscherWebSocket.erstellFehler = null;
  }

  static get letzter() {
    return FalscherWebSocket.alle.at(-1);
  }

  constructor(url) {
    if (FalscherWebSocket.erstellFehler) throw FalscherWebSocket.erstellFehler;
    this.url = url;
    this.readyState = FalscherWebSocket.CONNECTING;
    /** Frames sent by the code under test, as text. */
    this.gesendet = [];
    this.geschlossenVomCode = false;
    this.onopen = null;
    this.onmessage = null;
    this.onclose = null;
    this.onerror = null;
    FalscherWebSocket.alle.push(this);
  }

  /** Sent frames parsed as JSON. */
  get nachrichten() {
    return this.gesendet.map((t) => JSON.parse(t));
  }

  /** Sent messages of one `typ`. */
  typen(typ) {
    return this.nachrichten.filter((n) => n.typ === typ);
  }

  send(text) {
    if (this.readyState !== FalscherWebSocket.OPEN) throw new Error('InvalidStateError');
    this.gesendet.push(String(text));
  }

  close(code = 1005) {
    if (this.readyState >= FalscherWebSocket.CLOSING) return;
    this.geschlossenVomCode = true;
    this.readyState = FalscherWebSocket.CLOSING;
    queueMicrotask(() => this.schliessen(code));
  }

  // --- the test's side ---

  oeffnen() {
    this.readyState = FalscherWebSocket.OPEN;
    this.onopen?.({ type: 'open' });
  }

  /** Delivers a frame: objects are sent as JSON, texts as they are. */
  empfangen(nachricht) {
    const data = typeof nachricht === 'string' ? nachricht : JSON.stringify(nachricht);
    this.onmessage?.({ type: 'message', data });
  }

  schliessen(code = 1006) {
    if (this.readyState === FalscherWebSocket.CLOSED) return;
    this.readyState = FalscherWebSocket.CLOSED;
    this.onclose?.({ type: 'close', code });
  }

  fehler() {
    this.onerror?.({ type: 'error' });
  }
}
