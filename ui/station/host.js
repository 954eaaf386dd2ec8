// The one door from the Web UI to the host program. Inside the host every call goes over the
// WebKit script message handler "kellvio"; in an ordinary browser (no bridge) each call is
// logged and answers with a fixed substitute, so the whole UI also runs without the host.

import { umgebung } from './umgebung.js';
import { geheimSchluessel } from './speicher.js';

/** Whether the host's bridge is present in this page. */
export function imHost() {
  return umgebung.bruecke != null;
}

// Argument values that must never reach the console log, per command.
const GEHEIME_ARGUMENTE = Object.freeze({
  geheimnis_schreiben: ['wert'],
  tresilo_anfrage: ['schluessel'],
});

function furProtokoll(befehl, argumente) {
  const geheim = GEHEIME_ARGUMENTE[befehl];
  if (!argumente || !geheim) return argumente ?? '';
  const kopie = { ...argumente };
  for (const name of geheim) if (kopie[name] != null && kopie[name] !== '') kopie[name] = '***';
  return kopie;
}

/**
 * Runs one host command. Inside the host: resolves with the host's result, or rejects with the
 * host's German message as plain text. In browser-only mode: logs "[Browser] {befehl}" with the
 * arguments and resolves with `ersatz`.
 * @param {string} befehl
 * @param {object|undefined} argumente
 * @param {*} ersatz
 */
export async function hostAufruf(befehl, argumente, ersatz) {
  const bruecke = umgebung.bruecke;
  if (bruecke == null) {
    umgebung.konsole.info(`[Browser] ${befehl}`, furProtokoll(befehl, argumente));
    return ersatz;
  }
  try {
    return await bruecke.postMessage({ befehl, argumente: argumente ?? {} });
  } catch (fehler) {
    throw fehlerText(fehler);
  }
}

/** The plain text of a failure, whether it came as Error or as text. */
export function fehlerText(fehler) {
  if (typeof fehler === 'string') return fehler;
  if (fehler && typeof fehler.message === 'string') return fehler.message;
  return String(fehler);
}

function geheimLokalLesen(name) {
  try {
    const wert = umgebung.speicher?.getItem(geheimSchluessel(name));
    return typeof wert === 'string' ? wert : null;
  } catch {
    return null;
  }
}

function geheimLokalSchreiben(name, wert) {
  const speicher = umgebung.speicher;
  if (!speicher) return;
  if (wert == null || wert === '') speicher.removeItem(geheimSchluessel(name));
  else speicher.setItem(geheimSchluessel(name), String(wert));
}

/** One method per host command; argument keys exactly as the host reads them. */
export const hostBefehle = Object.freeze({
  alarmStarten: (ton, lautstaerke, systemAnheben, nachVorne) =>
    hostAufruf('alarm_starten', { ton, lautstaerke, systemAnheben, nachVorne }, undefined),
  alarmStoppen: () => hostAufruf('alarm_stoppen', undefined, undefined),
  tonAbspielen: (ton, lautstaerke, wiederholungen = 1) =>
    hostAufruf('ton_abspielen', { ton, lautstaerke, wiederholungen }, undefined),
  fensterNachVorne: (an) => hostAufruf('fenster_nach_vorne', { an }, undefined),
  fensterObenHalten: () => hostAufruf('fenster_oben_halten', undefined, undefined),
  lautstaerkePruefen: () => hostAufruf('lautstaerke_pruefen', undefined, { stumm: false, pegel: 0.5 }),
  wachModus: (bildschirm) => hostAufruf('wach_modus', { bildschirm }, undefined),
  druckerListe: () =>
    hostAufruf('drucker_liste', undefined, [
      { name: 'Test-Bondrucker (Browser)', anschluss: 'USB001', standard: false, problem: null },
    ]),
  druckenWindows: (name, daten, kennung = null) => hostAufruf('drucken_windows', { name, daten, kennung }, undefined),
  druckenNetz: (host, port, daten) => hostAufruf('drucken_netz', { host, port, daten }, undefined),
  druckerPruefenWindows: (name) => hostAufruf('drucker_pruefen_windows', { name }, undefined),
  druckerPruefenNetz: (host, port) => hostAufruf('drucker_pruefen_netz', { host, port }, undefined),
  druckerSuchen: (port) => hostAufruf('drucker_suchen', { port }, []),
  tresiloAnfrage: (adresse, pfad, schluessel, inhalt) =>
    hostAufruf('tresilo_anfrage', { adresse, pfad, schluessel, inhalt }, { status: 0, text: '' }),
  logoLaden: (url, breitePunkte) => hostAufruf('logo_laden', { url, breitePunkte }, ''),
  geheimnisLesen: (name) =>
    hostAufruf('geheimnis_lesen', { name }, imHost() ? undefined : geheimLokalLesen(name)),
  geheimnisSchreiben: async (name, wert) => {
    // Only the browser-only substitute keeps secrets in local storage; the host never does.
    if (!imHost()) {
      try {
        geheimLokalSchreiben(name, wert);
      } catch (fehler) {
        throw `Geheimnis konnte nicht gespeichert werden: ${fehlerText(fehler)}`;
      }
    }
    return hostAufruf('geheimnis_schreiben', { name, wert: wert ?? null }, undefined);
  },
  trayStatus: (status, text) => hostAufruf('tray_status', { status, text }, undefined),
  lebenszeichen: () => hostAufruf('lebenszeichen', undefined, undefined),
  appVersion: () => hostAufruf('app_version', undefined, '0.1.0'),
  appPlattform: () => hostAufruf('app_plattform', undefined, 'windows'),
  autostartAktiv: () => hostAufruf('autostart_aktiv', undefined, false),
  autostartSetzen: (an) => hostAufruf('autostart_setzen', { an }, an),
  updatePruefen: () => hostAufruf('update_pruefen', undefined, null),
  updateInstallieren: (version) => hostAufruf('update_installieren', { version }, undefined),
  neuStarten: () => hostAufruf('neu_starten', undefined, undefined),
});
