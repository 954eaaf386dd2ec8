// Waiting on a condition without fixed sleeps: the condition is checked after every turn of the
// event loop until it holds or a generous deadline passes. Uses the real clock, so it works while
// a test drives the code under test with fake timers.

const echtesSetImmediate = globalThis.setImmediate;

/**
 * @param {() => unknown} bedingung
 * @param {{zeit?: number, text?: string}} [optionen]
 */
export async function warteBis(bedingung, { zeit = 5000, text = 'Bedingung' } = {}) {
  const ende = performance.now() + zeit;
  for (;;) {
    const wert = bedingung();
    if (wert) return wert;
    if (performance.now() > ende) throw new Error(`${text} nicht erfüllt binnen ${zeit} ms`);
    await new Promise((fertig) => echtesSetImmediate(fertig));
  }
}
