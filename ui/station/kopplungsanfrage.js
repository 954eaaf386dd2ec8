// Pairing this PC with the Service: a 6-digit code is exchanged for a long-lived device key,
// the pairing is stored and the connection opened. It sits above both the pairing store
// (kopplungsspeicher.js) and the connection (dienstzugang.js), which therefore never import
// each other.

import { umgebung } from './umgebung.js';
import { fehlerText } from './host.js';
import { meldungSetzen, stationsZustand } from './zustand.js';
import { istObjekt, textOderLeer as text } from './pruefen.js';
import { kopplungEinrichten } from './kopplungsspeicher.js';
import { nachrichtVerarbeiten } from './nachrichten.js';
import { verbindungAufbauen } from './dienstzugang.js';

/** The address the pairing screen offers until staff change it. */
export const STANDARD_SERVER_ADRESSE = 'wss://dienst.kellvio.de';

export const TEXT_NICHT_ERREICHBAR = 'Server nicht erreichbar – Internetverbindung prüfen.';
export const TEXT_FEHLGESCHLAGEN = 'Verbinden fehlgeschlagen.';
export const TEXT_KEIN_SCHLUESSEL = 'Der Server hat keinen Geräteschlüssel geschickt.';

/** A pairing request without an answer after this long counts as a Service out of reach. */
export const KOPPLUNG_FRIST_MS = 25000;

/** The pairing request's address: "ws" → "http" at the start, one trailing "/" off, "/koppeln". */
export function kopplungsAdresse(serverAdresse) {
  return `${String(serverAdresse).replace(/^ws/, 'http').replace(/\/$/, '')}/koppeln`;
}

async function antwortLesen(antwort) {
  try {
    const gelesen = JSON.parse(await antwort.text());
    return istObjekt(gelesen) ? gelesen : {};
  } catch {
    return {};
  }
}

/**
 * Sends the pairing request and reads its answer within KOPPLUNG_FRIST_MS. A server that takes
 * the request and never answers would otherwise keep the pairing screen's button disabled until
 * it closes the socket, so past the time limit the request is cancelled and counts as unreachable.
 */
async function anfrageSenden(adresse, inhalt) {
  const steuerung = new AbortController();
  let timer;
  const frist = new Promise((_, abbrechen) => {
    timer = setTimeout(() => {
      steuerung.abort();
      abbrechen(new Error('Keine Antwort'));
    }, KOPPLUNG_FRIST_MS);
  });
  const lauf = (async () => {
    const antwort = await umgebung.fetch(adresse, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(inhalt),
      signal: steuerung.signal,
    });
    return { antwort, gelesen: await antwortLesen(antwort) };
  })();
  try {
    return await Promise.race([lauf, frist]);
  } catch {
    throw new Error(TEXT_NICHT_ERREICHBAR);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Pairs this PC: sends the code, stores what comes back and opens the Service connection.
 * Fails with an Error whose message is the German text for the pairing screen.
 */
export async function geraetKoppeln(code, name, serverAdresse) {
  const { antwort, gelesen: inhalt } = await anfrageSenden(kopplungsAdresse(serverAdresse),
    { code, name, appVersion: `win-${stationsZustand.appVersion}` });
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
  try {
    await kopplungEinrichten(kopplung);
  } catch (fehler) {
    // The screen stays on pairing with the host's message.
    throw new Error(fehlerText(fehler));
  }
  meldungSetzen(null);
  verbindungAufbauen(nachrichtVerarbeiten);
}
