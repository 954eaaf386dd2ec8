// Work nobody waits for: a click's action, a timer's step, a check started on the side. Its
// failure must not stop the caller nor vanish; it is logged under a text that names the work.

import { umgebung } from './umgebung.js';

/**
 * Runs `lauf` now; a failure, thrown or as a rejected promise, is logged under `text` and goes
 * no further, so the steps after it still run.
 * @param {string} text @param {() => unknown} lauf
 */
export function mitProtokoll(text, lauf) {
  const melden = (fehler) => umgebung.konsole.error(text, fehler);
  try {
    const ergebnis = lauf();
    if (ergebnis && typeof ergebnis.then === 'function') ergebnis.then(undefined, melden);
  } catch (fehler) {
    melden(fehler);
  }
}

/**
 * Like `mitProtokoll`, but once the current event handler has returned: a button's action then
 * never runs in the middle of the click that asked for it.
 * @param {string} text @param {() => unknown} lauf
 */
export function imHintergrund(text, lauf) {
  queueMicrotask(() => mitProtokoll(text, lauf));
}
