// The stored pairing and unpairing. The device key lives only in the host's secret store (in
// browser-only mode in "geheim:geraeteschluessel"); local storage holds the rest of the pairing,
// never the key. Pairing a new device is kopplungsanfrage.js, which sits above this module and
// the connection.

import { umgebung } from './umgebung.js';
import { hostBefehle, fehlerText } from './host.js';
import { SCHLUESSEL, wertLesen, wertSchreiben } from './speicher.js';
import { hakenRufen } from './haken.js';
import { bestellungenErsetzen, meldungSetzen, neuZeichnen, stationsZustand } from './zustand.js';
import { verbindungBeenden } from './dienstzugang.js';
import { istObjekt, textOderLeer as text } from './pruefen.js';

export const GEHEIMNIS_NAME = 'geraeteschluessel';

// Stores run one after another, so a removal can never be overtaken by an earlier write.
let speicherKette = Promise.resolve();

/**
 * Stores a pairing (key to the secret store first, then the rest to "kopplung"), or with null
 * removes both. On removal "kopplung" goes even when the secret store fails, so the station
 * never comes back paired after it was unpaired; the secret store's failure is still reported.
 */
export function kopplungSpeichern(kopplung) {
  const lauf = speicherKette.then(() => (kopplung ? ablegen(kopplung) : entfernen()));
  speicherKette = lauf.catch(() => {});
  return lauf;
}

async function ablegen(kopplung) {
  await hostBefehle.geheimnisSchreiben(GEHEIMNIS_NAME, kopplung.geraeteschluessel);
  wertSchreiben(SCHLUESSEL.kopplung, {
    apiUrl: kopplung.apiUrl,
    restaurantName: kopplung.restaurantName,
    geraetName: kopplung.geraetName,
  });
}

async function entfernen() {
  let fehler = null;
  try {
    await hostBefehle.geheimnisSchreiben(GEHEIMNIS_NAME, null);
  } catch (f) {
    fehler = f;
  }
  wertSchreiben(SCHLUESSEL.kopplung, null);
  if (fehler !== null) throw fehler;
}

/** The stored pairing with its key, or null when either part is missing or unreadable. */
export async function kopplungLaden() {
  const gespeichert = wertLesen(SCHLUESSEL.kopplung);
  if (!istObjekt(gespeichert)) return null;
  if (text(gespeichert.apiUrl) === '') return null;
  const schluessel = await hostBefehle.geheimnisLesen(GEHEIMNIS_NAME);
  if (typeof schluessel !== 'string' || schluessel === '') return null;
  return {
    apiUrl: gespeichert.apiUrl,
    geraeteschluessel: schluessel,
    restaurantName: text(gespeichert.restaurantName),
    geraetName: text(gespeichert.geraetName),
  };
}

/**
 * Loads the stored pairing into the state at start-up. A key that cannot be read (a locked
 * keyring) is a start-up error with its retry, never "not paired": staff would pair again and
 * leave the old device registered at the Service.
 */
export async function kopplungHolen() {
  try {
    stationsZustand.kopplung = await kopplungLaden();
  } catch (fehler) {
    throw `Der Geräteschlüssel konnte nicht gelesen werden: ${fehlerText(fehler)}`;
  }
}

/**
 * Stores a new pairing and only then takes it into the state: not stored means not paired, since
 * a pairing kept only in memory would show order screens that vanish at the next start.
 */
export async function kopplungEinrichten(kopplung) {
  await kopplungSpeichern(kopplung);
  stationsZustand.kopplung = kopplung;
}

/** Takes the names the Service reports; a failed store leaves a trace and keeps them in memory. */
export async function kopplungNamenSetzen(restaurantName, geraetName) {
  const k = stationsZustand.kopplung;
  if (!k || (restaurantName === k.restaurantName && geraetName === k.geraetName)) return;
  const neu = { ...k, restaurantName, geraetName };
  stationsZustand.kopplung = neu;
  try {
    await kopplungSpeichern(neu);
  } catch (fehler) {
    umgebung.konsole.warn(`Kopplung nicht gespeichert: ${fehlerText(fehler)}`);
  }
}

/** Unpairs: ends the connection, forgets pairing and orders, and shows the pairing screen. */
export async function kopplungAufheben(meldung) {
  verbindungBeenden();
  stationsZustand.kopplung = null;
  bestellungenErsetzen([]);
  try {
    // Both find the station unpaired: the reminder goes, the alarm stops.
    await hakenRufen('erinnerungPruefen');
    await hakenRufen('alarmAbgleichen');
  } catch (fehler) {
    umgebung.konsole.error('Alarm konnte nicht geschaltet werden', fehler);
  }
  try {
    await kopplungSpeichern(null);
  } catch (fehler) {
    umgebung.konsole.warn(`Geräteschlüssel konnte nicht gelöscht werden: ${fehlerText(fehler)}`);
  }
  meldungSetzen(meldung ?? null);
  neuZeichnen();
}
