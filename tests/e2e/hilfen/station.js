// The station around a test in the real program. The program keeps its local storage and keyring
// across the sessions of one test run, so a test starts from nothing and leaves nothing behind.
import assert from 'node:assert/strict';

const SCHLUESSEL = ['geraeteschluessel', 'tresilo-schluessel'];

/** Local storage cleared, the device and register keys gone from the keyring. */
export async function unbelastet(sitzung) {
  await sitzung.skript('localStorage.clear(); return null;');
  for (const name of SCHLUESSEL) {
    assert.equal((await sitzung.hostBefehl('geheimnis_schreiben', { name, wert: null })).ok, true);
  }
}

/**
 * Pairs the station with the simulated Service by its code, as staff do, and waits until it is
 * connected. `start`: further start options in the page address (e.g. `drucker`).
 */
export async function perCodeKoppeln(sitzung, dienst, start = {}) {
  await sitzung.oeffnen(`kellvio://app/index.html?${new URLSearchParams({ dienst: dienst.url, ...start })}`);
  await sitzung.tippen('.code-eingabe', dienst.codeAusgeben());
  await sitzung.klicken('.box button.knopf-primaer');
  await sitzung.element('header.kopf .status-punkt.verbunden');
}
