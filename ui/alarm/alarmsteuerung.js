// When the host's alarm rings and for what, the short warning tone and the two warnings that use
// it (lost connection, printer trouble), and the warning about a silent PC. The sound itself is
// the host's; this module only holds the decisions.

import { umgebung } from '../station/umgebung.js';
import { fehlerText, hostBefehle } from '../station/host.js';
import { hakenSetzen } from '../station/haken.js';
import { TON_STANDARD, TOENE } from '../station/speicher.js';
import { istGekoppelt, meldungZeigen, neueBestellungen, neuZeichnen, stationsZustand } from '../station/zustand.js';
import { plattformText } from '../station/plattform.js';
import { nochFrisch, warteschlangeEintraege } from '../druck/warteschlange.js';

export const WARNTON_ABSTAND_MS = 20000;
export const WARNTON = Object.freeze({ ton: 'warnung', wiederholungen: 2, mindestLautstaerke: 0.6 });
export const VERBINDUNGSWARNUNG_NACH_MS = 30000;
export const DRUCKERWARNUNG_ABSTAND_MS = 120000;
export const PEGEL_ZU_LEISE = 0.15;
export const APP_ZU_LEISE = 0.3;

export const TEXTE = Object.freeze({
  alarmFehler: 'Alarm konnte nicht geschaltet werden',
  verbindungTitel: 'Keine Verbindung – Bestellungen kommen nicht an!',
  verbindungZusatz: (dauer) =>
    ` Seit ${dauer}. Internet bzw. Netzwerkkabel prüfen – die App verbindet sich automatisch neu.`,
  keinLautsprecher: 'Achtung: Kein Lautsprecher gefunden – Bestellungen werden nicht gehört!',
  stumm: 'Achtung: Ton ist stumm – Bestellungen werden nicht gehört!',
  pegelLeise: (p) => `Achtung: ${plattformText('systemLautstaerke')} ist sehr leise (${p} %) – Bestellungen werden kaum gehört!`,
  appLeise: 'Achtung: Klingelton in der App ist sehr leise eingestellt.',
  hinweisAnheben: ' Bei einer neuen Bestellung stellt die App den Ton automatisch lauter – trotzdem bitte prüfen.',
});

// Both live for the whole run, outside the state: a reload starts them at 0 again.
let letzterWarnton = 0;
let letzteDruckerWarnung = 0;

/** Starts both throttles afresh (tests; a real document loads once). */
export function alarmsteuerungZuruecksetzen() {
  letzterWarnton = 0;
  letzteDruckerWarnung = 0;
}

// Time since `zuletzt`. A clock set back counts as long ago, so that a warning can never stay
// silent until the clock has caught up again.
function vergangen(jetzt, zuletzt) {
  return jetzt < zuletzt ? Infinity : jetzt - zuletzt;
}

/**
 * The sound settings as the host gets them. A stored value of the wrong kind falls back to its
 * default field by field, so that a damaged setting can never keep the alarm silent.
 */
export function tonEinstellungen() {
  const ton = stationsZustand.ton ?? {};
  const lautstaerke = Number.isFinite(ton.lautstaerke) ? Math.min(1, Math.max(0.1, ton.lautstaerke)) : TON_STANDARD.lautstaerke;
  return {
    ton: TOENE.includes(ton.ton) ? ton.ton : TON_STANDARD.ton,
    lautstaerke,
    systemAnheben: typeof ton.systemAnheben === 'boolean' ? ton.systemAnheben : TON_STANDARD.systemAnheben,
  };
}

function gewuenschterAlarm() {
  if (neueBestellungen().length > 0) return 'bestellung';
  if (stationsZustand.erinnerung != null) return 'erinnerung';
  return null;
}

function alarmBefehl(nachVorne) {
  const t = tonEinstellungen();
  return hostBefehle.alarmStarten(t.ton, t.lautstaerke, t.systemAnheben, nachVorne);
}

/**
 * Brings the host's alarm in line with the state: rings while an order is new, or while a
 * reminder shows, and stops otherwise. A failed command is logged and not repeated until the
 * wanted alarm changes again.
 */
export async function alarmAbgleichen() {
  const z = stationsZustand;
  const gewuenscht = gewuenschterAlarm();
  if (gewuenscht === z.alarm) return;
  // Noted before the wait, so that a second reconciliation meanwhile sends nothing twice.
  z.alarm = gewuenscht;
  try {
    if (gewuenscht) await alarmBefehl(true);
    else await hostBefehle.alarmStoppen();
  } catch (fehler) {
    umgebung.konsole.error(TEXTE.alarmFehler, fehler);
  }
}

/** Re-sends a ringing alarm with changed sound settings, without bringing the window forward. */
export async function alarmNachstellen() {
  if (stationsZustand.alarm == null) return;
  try {
    await alarmBefehl(false);
  } catch (fehler) {
    umgebung.konsole.error(TEXTE.alarmFehler, fehler);
  }
}

/** The short warning tone, at most every 20 s and never over a ringing alarm. */
export function warntonSpielen() {
  if (stationsZustand.alarm != null) return;
  const jetzt = umgebung.jetzt();
  if (vergangen(jetzt, letzterWarnton) < WARNTON_ABSTAND_MS) return;
  letzterWarnton = jetzt;
  const lautstaerke = Math.max(WARNTON.mindestLautstaerke, tonEinstellungen().lautstaerke);
  // Nobody waits for the tone; a failure leaves only a trace in the log.
  hostBefehle.tonAbspielen(WARNTON.ton, lautstaerke, WARNTON.wiederholungen)
    .catch((fehler) => umgebung.konsole.warn('Warnton konnte nicht gespielt werden', fehler));
}

/** True while a paired station has been without its connection for more than 30 s. */
export function verbindungsWarnungAktiv() {
  const seit = stationsZustand.getrenntSeit;
  return istGekoppelt() && seit != null && umgebung.jetzt() - seit > VERBINDUNGSWARNUNG_NACH_MS;
}

/** "{n} Sekunden" below two minutes, "{m} Minuten" from then on. */
export function dauerText(ms) {
  const sekunden = Math.round(ms / 1000);
  if (sekunden < 120) return `${sekunden} Sekunden`;
  return `${Math.round(sekunden / 60)} Minuten`;
}

/** The disconnection banner's bold title and its sentence, or null while the warning is off. */
export function verbindungsWarnung() {
  if (!verbindungsWarnungAktiv()) return null;
  const dauer = dauerText(umgebung.jetzt() - stationsZustand.getrenntSeit);
  return { titel: TEXTE.verbindungTitel, zusatz: TEXTE.verbindungZusatz(dauer) };
}

/** True while a fresh print job has failed or the last printer check found a problem. */
export function druckerProblemBesteht() {
  if (stationsZustand.druckerProblem != null) return true;
  const jetzt = umgebung.jetzt();
  return warteschlangeEintraege().some((e) => e.fehler != null && nochFrisch(e, jetzt));
}

/**
 * Sounds the warning tone for printer trouble at most every 120 s. The time counts even when
 * the tone itself stays silent (ringing alarm, 20-s spacing).
 */
export function druckerWarnungPruefen() {
  if (!druckerProblemBesteht()) return;
  const jetzt = umgebung.jetzt();
  if (vergangen(jetzt, letzteDruckerWarnung) <= DRUCKERWARNUNG_ABSTAND_MS) return;
  letzteDruckerWarnung = jetzt;
  warntonSpielen();
}

/** A printer that just went wrong is warned about at the next check, whatever came before. */
export function druckerWarnungZuruecksetzen() {
  letzteDruckerWarnung = 0;
}

function lautstaerkeLesen(antwort) {
  if (antwort == null || typeof antwort !== 'object') return null;
  const pegel = Number(antwort.pegel);
  if (!Number.isFinite(pegel)) return null;
  return { stumm: antwort.stumm === true, pegel: Math.min(1, Math.max(0, pegel)) };
}

/** Re-reads the system volume; an unreadable volume or a failed command counts as no speaker. */
export async function lautstaerkeAktualisieren() {
  try {
    stationsZustand.lautstaerke = lautstaerkeLesen(await hostBefehle.lautstaerkePruefen());
  } catch (fehler) {
    umgebung.konsole.warn(`Lautstärke nicht lesbar: ${fehlerText(fehler)}`);
    stationsZustand.lautstaerke = null;
  }
}

/** The current volume warning, or null when the PC will be heard. */
export function lautstaerkeWarnung() {
  const l = stationsZustand.lautstaerke;
  if (l == null) return TEXTE.keinLautsprecher;
  if (l.stumm) return TEXTE.stumm;
  if (l.pegel < PEGEL_ZU_LEISE) return TEXTE.pegelLeise(Math.round(l.pegel * 100));
  if (tonEinstellungen().lautstaerke < APP_ZU_LEISE) return TEXTE.appLeise;
  return null;
}

/** The sentence after the volume warning in the banner. */
export function lautstaerkeWarnungZusatz() {
  const anheben = tonEinstellungen().systemAnheben && stationsZustand.lautstaerke != null;
  return anheben ? TEXTE.hinweisAnheben : plattformText('lautstaerkeEinschalten');
}

/** "Ton testen": the chosen tone once at the app volume, then the volume is read again. */
export async function tonTesten() {
  const t = tonEinstellungen();
  try {
    await hostBefehle.tonAbspielen(t.ton, t.lautstaerke, 1);
  } catch (fehler) {
    meldungZeigen(fehlerText(fehler));
  }
  await lautstaerkeAktualisieren();
  neuZeichnen();
}

hakenSetzen({
  alarmAbgleichen,
  warntonSpielen,
  verbindungsWarnungAktiv,
  druckerWarnungPruefen,
  druckerWarnungZuruecksetzen,
  lautstaerkeAktualisieren,
  lautstaerkeWarnung,
});
