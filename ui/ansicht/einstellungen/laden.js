// What the settings screen asks the host for when it opens: the printers installed on this PC,
// whether the program starts with the desktop session, and the system volume.

import { umgebung } from '../../station/umgebung.js';
import { fehlerText, hostBefehle, imHost } from '../../station/host.js';
import { meldungZeigen, neuZeichnen, stationsZustand } from '../../station/zustand.js';
import { lautstaerkeAktualisieren } from '../../alarm/alarmsteuerung.js';

async function druckerListeLaden() {
  try {
    const liste = await hostBefehle.druckerListe();
    stationsZustand.windowsDrucker = Array.isArray(liste) ? liste : [];
  } catch (fehler) {
    stationsZustand.windowsDrucker = [];
    meldungZeigen(fehlerText(fehler), 8000);
  }
}

async function autostartLaden() {
  // Outside the program there is no autostart entry to ask about; the row keeps showing "…".
  if (!imHost()) return;
  try {
    const an = await hostBefehle.autostartAktiv();
    stationsZustand.autostart = typeof an === 'boolean' ? an : null;
  } catch (fehler) {
    umgebung.konsole.warn(`Autostart nicht lesbar: ${fehlerText(fehler)}`);
    stationsZustand.autostart = null;
  }
}

/** Loads printers, autostart state and volume, then renders. */
export async function einstellungenLaden() {
  await druckerListeLaden();
  await autostartLaden();
  await lautstaerkeAktualisieren();
  neuZeichnen();
}
