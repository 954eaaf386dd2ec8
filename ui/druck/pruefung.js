// Health check of the counter printer, every 30 s from the station's timer:
// keeps the host's answer in `druckerProblem`, reprints the whole queue when
// the printer comes back, and re-arms the printer warning when it goes away.

import { stationsZustand, wirksameDruckeinstellungen } from '../station/zustand.js';
import { fehlerText, hostBefehle } from '../station/host.js';
import { SCHLUESSEL, druckerwahlLesen } from '../station/speicher.js';
import { hakenRufen, hakenSetzen } from '../station/haken.js';
import { netzAdresseLesen, windowsNameLesen } from './adressen.js';
import { alleNachdrucken, warteschlangeEintraege } from './warteschlange.js';
import { mitProtokoll } from '../station/protokoll.js';

async function bereitschaftErfragen(adresse) {
  const netz = netzAdresseLesen(adresse);
  if (netz) return hostBefehle.druckerPruefenNetz(netz.host, netz.port);
  const name = windowsNameLesen(adresse);
  if (name) return hostBefehle.druckerPruefenWindows(name);
  return undefined; // an address we cannot test counts as ready
}

/** Asks the host whether the counter printer is ready and records the answer. */
export async function druckerPruefen() {
  const drucker = druckerwahlLesen(SCHLUESSEL.drucker);
  if (!drucker || !wirksameDruckeinstellungen().printsEnabled) {
    stationsZustand.druckerProblem = null;
    return;
  }
  const vorher = stationsZustand.druckerProblem;
  try {
    await bereitschaftErfragen(drucker.address);
  } catch (fehler) {
    stationsZustand.druckerProblem = fehlerText(fehler);
    // A printer that just went wrong is warned about at the next check, whatever came before.
    if (vorher == null) hakenRufen('druckerWarnungZuruecksetzen');
    return;
  }
  stationsZustand.druckerProblem = null;
  if (vorher != null && warteschlangeEintraege().length > 0) {
    mitProtokoll('Druckwarteschlange', alleNachdrucken);
  }
}

hakenSetzen({ druckerPruefen });
