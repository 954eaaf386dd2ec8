// A Storage stand-in with the parts of the Web Storage API the Web UI uses. `voll` makes every
// write fail like a full browser storage does; `kaputt` makes every access throw.

export class FalscherSpeicher {
  constructor(eintraege = {}) {
    /** @type {Map<string,string>} */
    this.daten = new Map(Object.entries(eintraege));
    this.voll = false;
    this.kaputt = false;
    this.schreibvorgaenge = [];
  }

  #pruefen() {
    if (this.kaputt) throw new Error('SecurityError: storage disabled');
  }

  get length() {
    return this.daten.size;
  }

  key(i) {
    return [...this.daten.keys()][i] ?? null;
  }

  getItem(schluessel) {
    this.#pruefen();
    return this.daten.has(schluessel) ? this.daten.get(schluessel) : null;
  }

  setItem(schluessel, wert) {
    this.#pruefen();
    if (this.voll) throw new Error('QuotaExceededError: storage full');
    this.schreibvorgaenge.push([schluessel, String(wert)]);
    this.daten.set(schluessel, String(wert));
  }

  removeItem(schluessel) {
    this.#pruefen();
    this.schreibvorgaenge.push([schluessel, null]);
    this.daten.delete(schluessel);
  }

  clear() {
    this.daten.clear();
  }

  /** The parsed JSON under a key, or undefined. */
  json(schluessel) {
    const text = this.daten.get(schluessel);
    return text === undefined ? undefined : JSON.parse(text);
  }
}
