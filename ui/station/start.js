// Start-up of the Web UI: fills the state from the host, the pairing and local storage, opens
// the Service connection and starts every periodic task. Steps that belong to other modules run
// through their seams (haken.js).

import { umgebung } from './umgebung.js';
import { hostBefehle } from './host.js';
import { SCHLUESSEL, druckerwahlLesen } from './speicher.js';
import { fehlendeHaken, hakenRufen } from './haken.js';
import {
  ersteAnsichtZeichnen,
  istGekoppelt,
  kuechendruckerEintragen,
  neuZeichnen,
  stationsZustand,
  thekendruckerEintragen,
} from './zustand.js';
import { kopplungHolen } from './kopplungsspeicher.js';
import { verbindungAufbauen, verbindungNeuStarten } from './dienstzugang.js';
import { nachrichtVerarbeiten } from './nachrichten.js';
import { startfehlerZeigen, startwartenZeigen } from './startfehler.js';
import { mitProtokoll } from './protokoll.js';
import { demoDruckerUebernehmen } from './demo.js';

/** Periods and first runs of the timers, in the order they are started. */
export const TAKTE = Object.freeze({
  kasse: 30000,
  lebenszeichen: 10000,
  stationsTakt: 5000,
  obenHalten: 3000,
  druckerCheck: 30000,
  lautstaerke: 60000,
  ersteUpdatePruefung: 60000,
  updatePruefung: 21_600_000,
});

let laufendeTimer = [];
let onlineAbmelden = null;
let warnungWarAktiv = false;

// A step of a periodic task: its failure is logged and the other steps still run.
const schritt = mitProtokoll;

/** The every-5-s tick: disconnection warning, reminders and the alarm. */
export function stationsTakt() {
  const aktiv = Boolean(hakenRufen('verbindungsWarnungAktiv'));
  if (aktiv) schritt('Warnton fehlgeschlagen', () => hakenRufen('warntonSpielen'));
  const neuZeichnenNoetig = aktiv || warnungWarAktiv;
  warnungWarAktiv = aktiv;
  if (neuZeichnenNoetig) schritt('Anzeige fehlgeschlagen', neuZeichnen);
  if (stationsZustand.erinnerung != null) schritt('Anzeige fehlgeschlagen', neuZeichnen);
  else schritt('Erinnerungsprüfung fehlgeschlagen', () => hakenRufen('erinnerungPruefen'));
  schritt('Alarm konnte nicht geschaltet werden', () => hakenRufen('alarmAbgleichen'));
}

/** The every-30-s printer check. */
export async function druckerCheck() {
  const vorher = stationsZustand.druckerProblem;
  await hakenRufen('druckerPruefen');
  hakenRufen('druckerWarnungPruefen');
  if (stationsZustand.druckerProblem !== vorher) neuZeichnen();
}

/** The every-60-s volume check. */
export async function lautstaerkeCheck() {
  const vorher = hakenRufen('lautstaerkeWarnung') ?? null;
  await hakenRufen('lautstaerkeAktualisieren');
  if ((hakenRufen('lautstaerkeWarnung') ?? null) !== vorher) neuZeichnen();
}

function obenHalten() {
  if (stationsZustand.alarm === 'bestellung') hostBefehle.fensterObenHalten().catch(() => {});
}

let ersterHerzschlagGemeldet = false;

function lebenszeichen() {
  hostBefehle.lebenszeichen().then(() => {
    // A mark on the page's own timeline: start-up measurements read it, nothing else does.
    if (ersterHerzschlagGemeldet) return;
    ersterHerzschlagGemeldet = true;
    globalThis.performance?.mark?.('kellvio:erstes-lebenszeichen');
  }, () => {});
}

function alle(periode, fn) {
  laufendeTimer.push({ art: 'intervall', id: setInterval(fn, periode) });
}

function einmal(verzoegerung, fn) {
  laufendeTimer.push({ art: 'einmal', id: setTimeout(fn, verzoegerung) });
}

function timerStarten() {
  alle(TAKTE.kasse, () => schritt('Kassenversand fehlgeschlagen', () => hakenRufen('kassenSenden')));
  lebenszeichen();
  alle(TAKTE.lebenszeichen, lebenszeichen);
  alle(TAKTE.stationsTakt, stationsTakt);
  alle(TAKTE.obenHalten, obenHalten);
  schritt('Druckerprüfung fehlgeschlagen', druckerCheck);
  alle(TAKTE.druckerCheck, () => schritt('Druckerprüfung fehlgeschlagen', druckerCheck));
  alle(TAKTE.lautstaerke, () => schritt('Lautstärkeprüfung fehlgeschlagen', lautstaerkeCheck));
  const update = () => schritt('Update-Prüfung fehlgeschlagen', () => hakenRufen('updatePruefen', false));
  einmal(TAKTE.ersteUpdatePruefung, update);
  alle(TAKTE.updatePruefung, update);
  onlineAbmelden = umgebung.onlineBeobachten(verbindungNeuStarten) ?? null;
}

function warteschlangeGeaendert() {
  schritt('Druckwarteschlange nicht gesichert', () => hakenRufen('warteschlangeSichern'));
  schritt('Druckerwarnung fehlgeschlagen', () => hakenRufen('druckerWarnungPruefen'));
  neuZeichnen();
}

function kasseGeaendert() {
  if (stationsZustand.ansicht === 'einstellungen') neuZeichnen();
}

async function programmversionLesen() {
  try {
    const version = await hostBefehle.appVersion();
    if (typeof version === 'string' && version !== '') stationsZustand.appVersion = version;
  } catch {
    // Without an answer the station keeps its built-in version.
  }
  try {
    const plattform = await hostBefehle.appPlattform();
    if (plattform === 'linux' || plattform === 'windows') stationsZustand.plattform = plattform;
  } catch {
    // A host without the command speaks the station's own (Windows) words.
  }
}

function druckerUebernehmen() {
  demoDruckerUebernehmen();
  const thekendrucker = druckerwahlLesen(SCHLUESSEL.drucker);
  if (thekendrucker) thekendruckerEintragen(thekendrucker);
  kuechendruckerEintragen(druckerwahlLesen(SCHLUESSEL.kuechendrucker));
}

// The device key lives in the desktop's keyring. After an automatic log-in that keyring is still
// locked, and the read waits (up to a minute) for the password the desktop asks for: say so
// rather than show a blank window.
export const SCHLUESSELBUND_HINWEIS_MS = 3000;

async function kopplungHolenMitHinweis() {
  const hinweis = setTimeout(() => startwartenZeigen('Schlüsselbund wird entsperrt',
    'Bitte das Passwort im Dialog des Schlüsselbunds eingeben – danach startet kellvio von selbst.'),
  SCHLUESSELBUND_HINWEIS_MS);
  try {
    await kopplungHolen();
  } finally {
    clearTimeout(hinweis);
  }
}

async function startSchritte() {
  const z = stationsZustand;
  await programmversionLesen();
  await kopplungHolenMitHinweis();
  druckerUebernehmen();
  hakenRufen('warteschlangeBeobachten', warteschlangeGeaendert);
  await hakenRufen('lautstaerkeAktualisieren');
  hostBefehle.wachModus(z.app.bildschirmAn === true).catch(() => {});
  if (istGekoppelt()) {
    await hakenRufen('warteschlangeWiederherstellen');
    verbindungAufbauen(nachrichtVerarbeiten);
  }
  await hakenRufen('kasseStarten', kasseGeaendert);
  timerStarten();
  ersteAnsichtZeichnen();
}

/**
 * Starts the station once the document has loaded. A failure, or a part of the program that is
 * not built in (an unfilled seam), ends in the start-up error display.
 */
export async function stationStarten() {
  const fehlend = fehlendeHaken();
  try {
    if (fehlend.length > 0) throw new Error(`Programmteile fehlen: ${fehlend.join(', ')}`);
    await startSchritte();
  } catch (fehler) {
    umgebung.konsole.error('Die App konnte nicht starten', fehler);
    startfehlerZeigen(fehler);
  }
}

/** Stops every timer and the "online" listener (tests; a real document runs until reloaded). */
export function stationAnhalten() {
  for (const { art, id } of laufendeTimer) {
    if (art === 'intervall') clearInterval(id);
    else clearTimeout(id);
  }
  laufendeTimer = [];
  onlineAbmelden?.();
  onlineAbmelden = null;
  warnungWarAktiv = false;
}
