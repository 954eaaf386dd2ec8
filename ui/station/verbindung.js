// Creates the station's one Service connection from the pairing and wires it to the state.

import { umgebung } from './umgebung.js';
import { DienstVerbindung } from './dienstverbindung.js';
import { nachrichtVerarbeiten } from './nachrichten.js';
import { neuZeichnen, stationsZustand } from './zustand.js';

function zustandMelden(zustand) {
  const z = stationsZustand;
  z.verbindungszustand = zustand;
  if (zustand === 'verbunden') z.getrenntSeit = null;
  else if (z.getrenntSeit == null) z.getrenntSeit = umgebung.jetzt();
  neuZeichnen();
}

function weitergeben(nachricht) {
  // The class does not wait for the dispatch; a failure in it must still leave a trace.
  nachrichtVerarbeiten(nachricht).catch((fehler) => {
    umgebung.konsole.error(`Nachricht „${nachricht.typ}“ konnte nicht verarbeitet werden`, fehler);
  });
}

/** Replaces any existing connection with a new one for the current pairing and starts it. */
export function verbindungAufbauen() {
  const z = stationsZustand;
  const k = z.kopplung;
  if (!k) return;
  z.verbindung?.beenden();
  const verbindung = new DienstVerbindung(
    k.apiUrl,
    k.geraeteschluessel,
    async () => null,
    `win-${z.appVersion}`,
    weitergeben,
    zustandMelden,
  );
  z.verbindung = verbindung;
  verbindung.starten();
}
