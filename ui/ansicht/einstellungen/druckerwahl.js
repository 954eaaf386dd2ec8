// Which printer the printer section edits, and choosing one for the counter or the kitchen. The
// network address being typed belongs to the edited target, so this module alone writes it too.

import { SCHLUESSEL, wertSchreiben } from '../../station/speicher.js';
import {
  kuechendruckerEintragen,
  meldungZeigen,
  neuZeichnen,
  stationsZustand,
  thekendruckerEintragen,
} from '../../station/zustand.js';
import { druckerPruefen } from '../../druck/pruefung.js';
import { mitProtokoll } from '../../station/protokoll.js';
import { dienstSenden } from '../../station/dienstzugang.js';

export const WAHL_DAUER = 6000;

/** The printer of the target being edited, as {address, name}, or null when there is none. */
export function bearbeiteterDrucker() {
  const z = stationsZustand;
  if (z.druckZiel === 'kueche') return z.kuechenDrucker ?? null;
  const address = z.drucker?.printerAddress;
  if (typeof address !== 'string' || address === '') return null;
  return { address, name: z.drucker.printerName ?? '' };
}

/** Switches between editing the counter and the kitchen printer; typed network input goes. */
export function druckZielSetzen(ziel) {
  stationsZustand.druckZiel = ziel;
  netzEingabeLeeren();
  neuZeichnen();
}

/** Keeps what is typed into a network address field (`art`: "host" or "port") across renders. */
export function netzEingabeAendern(art, text) {
  stationsZustand.netzEingabe = { ...stationsZustand.netzEingabe, [art]: text };
}

/** Forgets the typed network address; the fields show the edited printer's again. */
export function netzEingabeLeeren() {
  stationsZustand.netzEingabe = { host: null, port: null };
}

/**
 * Chooses the printer for the edited target. The counter printer is also told to the Service
 * (whether that went out is not checked) and checked at once; its render follows the check.
 */
export function druckerWaehlen(address, name) {
  const z = stationsZustand;
  const kueche = z.druckZiel === 'kueche';
  const wahl = { address, name };
  if (kueche) {
    wertSchreiben(SCHLUESSEL.kuechendrucker, wahl);
    kuechendruckerEintragen(wahl);
  } else {
    wertSchreiben(SCHLUESSEL.drucker, wahl);
    thekendruckerEintragen(wahl);
    dienstSenden({ typ: 'drucker', address, name });
    mitProtokoll('Druckerprüfung fehlgeschlagen', () => druckerPruefen().then(neuZeichnen));
  }
  meldungZeigen(`${kueche ? 'Küchendrucker' : 'Drucker'} „${name}“ gewählt. Jetzt „Testdruck“ klicken.`, WAHL_DAUER);
}

/** "Entfernen": this PC prints no kitchen tickets any more. */
export function kuechendruckerEntfernen() {
  wertSchreiben(SCHLUESSEL.kuechendrucker, null);
  kuechendruckerEintragen(null);
  neuZeichnen();
}
