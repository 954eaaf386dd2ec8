// What the settings screen asks the host for when it opens: the printers installed on this PC,
// whether the program starts with the desktop session, and the system volume. The two fields it
// loads (`windowsDrucker`, `autostart`) are written here only.

import { umgebung } from '../../station/umgebung.js';
import { fehlerText, hostBefehle, imHost } from '../../station/host.js';
import { meldungZeigen, neuZeichnen, stationsZustand } from '../../station/zustand.js';
import { lautstaerkeAktualisieren } from '../../alarm/alarmsteuerung.js';
import { mitProtokoll } from '../../station/protokoll.js';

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

/** "Neu laden" of the printer list: shows it as loading, then loads the whole screen anew. */
export function druckerListeNeuLaden() {
  stationsZustand.windowsDrucker = null;
  neuZeichnen();
  mitProtokoll('Einstellungen konnten nicht geladen werden', einstellungenLaden);
}

/** The autostart switch: the host's answer is the new state. */
export async function autostartUmschalten() {
  const z = stationsZustand;
  try {
    const an = await hostBefehle.autostartSetzen(!z.autostart);
    z.autostart = typeof an === 'boolean' ? an : z.autostart;
  } catch (fehler) {
    meldungZeigen(`Autostart konnte nicht geändert werden: ${fehlerText(fehler)}`, 8000);
  }
  neuZeichnen();
}

/** Loads printers, autostart state and volume, then renders. */
export async function einstellungenLaden() {
  await druckerListeLaden();
  await autostartLaden();
  await lautstaerkeAktualisieren();
  neuZeichnen();
}
