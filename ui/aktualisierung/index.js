// Self-update from the Web UI: the scheduled and the asked-for check, and the install from the
// banner. The host does the network work off its main thread; orders keep arriving meanwhile.

import { hakenSetzen } from '../station/haken.js';
import { fehlerText, hostBefehle, imHost } from '../station/host.js';
import { umgebung } from '../station/umgebung.js';
import { meldungZeigen, neueBestellungen, neuZeichnen, stationsZustand } from '../station/zustand.js';

const AKTUELL = 'Die App ist aktuell.';
const NEUE_BESTELLUNGEN_FRAGE =
  'Es gibt noch neue Bestellungen. Trotzdem jetzt aktualisieren? Die App startet dabei neu.';

/**
 * Asks the host for a newer version and keeps the offer in `update`. Scheduled checks stay
 * silent (a failure only reaches the console); with `mitRueckmeldung` the user hears the outcome.
 * @param {boolean} mitRueckmeldung
 */
export async function updatePruefen(mitRueckmeldung) {
  if (!imHost()) return;
  // A check during the install could take the offer away that a failed install falls back to.
  if (stationsZustand.updateLaeuft) return;
  try {
    const angebot = await hostBefehle.updatePruefen();
    stationsZustand.update = angebot ?? null;
    if (mitRueckmeldung && !angebot) meldungZeigen(AKTUELL, 5000);
  } catch (fehler) {
    if (mitRueckmeldung) meldungZeigen(`Update-Prüfung fehlgeschlagen: ${fehlerText(fehler)}`, 8000);
    else umgebung.konsole.warn('Update-Prüfung fehlgeschlagen', fehlerText(fehler));
  }
  neuZeichnen();
}

/** Downloads, verifies and installs the offer, then restarts into it; on failure the offer stays. */
export async function updateInstallieren() {
  const z = stationsZustand;
  if (!z.update || z.updateLaeuft) return;
  if (neueBestellungen().length > 0 && !umgebung.bestaetigen(NEUE_BESTELLUNGEN_FRAGE)) return;
  z.updateLaeuft = true;
  neuZeichnen();
  try {
    await hostBefehle.updateInstallieren(z.update.version);
    // A restart that can start answers at once and quits in order (the banner keeps saying
    // "Update wird installiert …" until the new program replaces this one); a failed one throws.
    await hostBefehle.neuStarten();
  } catch (fehler) {
    z.updateLaeuft = false;
    meldungZeigen(`Update fehlgeschlagen: ${fehlerText(fehler)}`, 10000);
  }
}

hakenSetzen({ updatePruefen, updateInstallieren });
