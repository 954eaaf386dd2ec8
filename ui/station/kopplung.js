// Pairing with the Service: a 6-digit code is exchanged for a long-lived device key. The key
// lives only in the host's secret store (in browser-only mode in "geheim:geraeteschluessel");
// local storage holds the rest of the pairing, never the key.

import { umgebung } from './umgebung.js';
import { hostBefehle, fehlerText } from './host.js';
import { SCHLUESSEL, wertLesen, wertSchreiben } from './speicher.js';
import { hakenRufen } from './haken.js';
import { meldungSetzen, neuZeichnen, stationsZustand } from './zustand.js';
import { verbindungAufbauen } from './verbindung.js';

/** The address the pairing screen offers until staff change it. */
export const STANDARD_SERVER_ADRESSE = 'wss://dienst.kellvio.de';

export const GEHEIMNIS_NAME = 'geraeteschluessel';

export const TEXT_NICHT_ERREICHBAR = 'Server nicht erreichbar – Internetverbindung prüfen.';
export const TEXT_FEHLGESCHLAGEN = 'Verbinden fehlgeschlagen.';
export const TEXT_KEIN_SCHLUESSEL = 'Der Server hat keinen Geräteschlüssel geschickt.';

/** The pairing request's address: "ws" → "http" at the start, one trailing "/" off, "/koppeln". */
export function kopplungsAdresse(serverAdresse) {
  return `${String(serverAdresse).replace(/^ws/, 'http').replace(/\/$/, '')}/koppeln`;
}

function text(wert) {
  return typeof wert === 'string' ? wert : '';
}

async function antwortLesen(antwort) {
  try {
    const gelesen = JSON.parse(await antwort.text());
    return gelesen !== null && typeof gelesen === 'object' ? gelesen : {};
  } catch {
    return {};
  }
}

/**
 * Pairs this PC: sends the code, stores what comes back and opens the Service connection.
 * Fails with an Error whose message is the German text for the pairing screen.
 */
export async function geraetKoppeln(code, name, serverAdresse) {
  let antwort;
  try {
    antwort = await umgebung.fetch(kopplungsAdresse(serverAdresse), {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ code, name, appVersion: `win-${stationsZustand.appVersion}` }),
    });
  } catch {
    throw new Error(TEXT_NICHT_ERREICHBAR);
  }
  const inhalt = await antwortLesen(antwort);
  if (antwort.status < 200 || antwort.status > 299) {
    throw new Error(text(inhalt.fehler) || TEXT_FEHLGESCHLAGEN);
  }
  // A success without a key would leave a pairing that can never connect.
  if (text(inhalt.geraeteschluessel) === '') throw new Error(TEXT_KEIN_SCHLUESSEL);

  const kopplung = {
    apiUrl: serverAdresse,
    geraeteschluessel: inhalt.geraeteschluessel,
    restaurantName: text(inhalt.restaurant?.name),
    geraetName: text(inhalt.geraet?.name),
  };
  const vorher = stationsZustand.kopplung;
  stationsZustand.kopplung = kopplung;
  try {
    await kopplungSpeichern(kopplung);
  } catch (fehler) {
    // Not stored means not paired: keeping it in memory would show order screens that vanish
    // at the next start, so the screen stays on pairing with the host's message.
    stationsZustand.kopplung = vorher;
    throw new Error(fehlerText(fehler));
  }
  meldungSetzen(null);
  verbindungAufbauen();
}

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
  if (gespeichert === null || typeof gespeichert !== 'object' || Array.isArray(gespeichert)) return null;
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

/** Unpairs: ends the connection, forgets pairing and orders, and shows the pairing screen. */
export async function kopplungAufheben(meldung) {
  const z = stationsZustand;
  const verbindung = z.verbindung;
  z.verbindung = null;
  verbindung?.beenden();
  z.kopplung = null;
  z.bestellungen = new Map();
  z.erinnerung = null;
  try {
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
