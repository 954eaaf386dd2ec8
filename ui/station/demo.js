// What a demo run (scripts/demo) hands over in the page address: the simulated Service as the
// pairing screen's server address (?dienst=) and the simulated printer as the counter printer
// (?drucker=). Only addresses on this PC are taken, so a link can never point a station at a
// foreign server or printer; inside the program the page address has no parameters at all.

import { umgebung } from './umgebung.js';
import { SCHLUESSEL, druckerwahlLesen, wertSchreiben } from './speicher.js';

const LOOPBACK = /^(127(\.\d{1,3}){3}|\[::1\]|localhost)$/;

function parameter(name) {
  const suche = umgebung.dokument?.location?.search ?? '';
  return new URLSearchParams(suche).get(name);
}

/** The server address "?dienst=ws://127.0.0.1:PORT", or null. */
export function demoServerAdresse() {
  const wert = parameter('dienst');
  if (!wert) return null;
  try {
    const url = new URL(wert);
    return url.protocol === 'ws:' && LOOPBACK.test(url.hostname) ? wert : null;
  } catch {
    return null;
  }
}

/** The printer address "?drucker=tcp:127.0.0.1:PORT", or null. */
export function demoDruckerAdresse() {
  const wert = parameter('drucker');
  const treffer = /^tcp:([^:]+):(\d{1,5})$/.exec(wert ?? '');
  if (!treffer || !LOOPBACK.test(treffer[1]) || Number(treffer[2]) < 1 || Number(treffer[2]) > 65535) return null;
  return wert;
}

/** Sets the demo printer as counter printer, unless this station already has one. */
export function demoDruckerUebernehmen() {
  const adresse = demoDruckerAdresse();
  if (!adresse || druckerwahlLesen(SCHLUESSEL.drucker)) return;
  wertSchreiben(SCHLUESSEL.drucker, { address: adresse, name: 'Demo-Drucker (Simulator)' });
}
