// Every side effect the Web UI has goes through this one object, so that tests (and the
// browser-only mode) can swap clock, socket, storage, dialogs and the host bridge. Modules
// read `umgebung.x` when they need it and never keep a reference taken at import time.

/** @returns {Storage|null} */
function standardSpeicher() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    // Some browsers throw on mere access when storage is disabled.
    return null;
  }
}

export const umgebung = {
  /** Storage-like {getItem,setItem,removeItem}, or null when there is none. */
  speicher: standardSpeicher(),
  /** @type {() => number} ms since 1970 */
  jetzt: () => Date.now(),
  /** @type {(fn: () => void) => void} runs fn in a later task, after the current one and its promise continuations */
  naechsteAufgabe: (fn) => {
    setTimeout(fn, 0);
  },
  /** @type {() => number} a fraction in [0, 1) */
  zufall: () => Math.random(),
  /** WebSocket class. */
  WebSocket: globalThis.WebSocket,
  fetch: globalThis.fetch ? (...a) => globalThis.fetch(...a) : undefined,
  /** @type {(text: string) => boolean} modal yes/no */
  bestaetigen: (text) => globalThis.confirm(text),
  neuLaden: () => globalThis.location.reload(),
  /** console-like {info,warn,error,log} */
  konsole: globalThis.console,
  /** The host's script message handler, or null in an ordinary browser. */
  bruecke: globalThis.webkit?.messageHandlers?.kellvio ?? null,
  /** The document the view is built in, or null (tests without a DOM). */
  dokument: globalThis.document ?? null,
  /** Registers a listener for the browser's "online" event; returns the function that removes it. */
  onlineBeobachten: (fn) => {
    globalThis.addEventListener?.('online', fn);
    return () => globalThis.removeEventListener?.('online', fn);
  },
};

/** @param {Partial<typeof umgebung>} teile */
export function umgebungSetzen(teile) {
  Object.assign(umgebung, teile);
}
