// Everything the Web UI keeps across a reload, apart from secrets, lives in local storage under
// the keys below. Reading never fails: missing or unreadable values fall back as each accessor
// says, so an old or damaged entry can never stop the station from starting.

import { umgebung } from './umgebung.js';
import { istObjekt } from './pruefen.js';

export const SCHLUESSEL = Object.freeze({
  kopplung: 'kopplung',
  erinnert: 'erinnert',
  ton: 'ton',
  druckoptionen: 'druckoptionen',
  app: 'app',
  drucker: 'drucker',
  kuechendrucker: 'kuechendrucker',
  druckwarteschlange: 'druckwarteschlange',
  tresilo: 'tresilo',
  tresiloWarteschlange: 'tresilo-warteschlange',
  tresiloGesendet: 'tresilo-gesendet',
  tresiloBeiseite: 'tresilo-beiseite',
});

/** Key of a secret in browser-only mode (inside the host secrets never touch local storage). */
export function geheimSchluessel(name) {
  return `geheim:${name}`;
}

/** The alarm tones the host can ring, in the order the settings offer them. */
export const TOENE = Object.freeze(['klassik', 'dringend', 'glocke', 'sirene']);
export const TON_STANDARD = Object.freeze({ ton: 'klassik', lautstaerke: 1, systemAnheben: true });
export const DRUCKOPTIONEN_STANDARD = Object.freeze({
  printsEnabled: null,
  copies: null,
  paperWidth: null,
  codepage: 19,
  kassenlade: false,
  logo: true,
});
/**
 * This PC's print options, read through one door: the settings switches show them and every print
 * job applies them, so what is shown is what prints. A field of the wrong kind reads as its default.
 */
export function druckoptionenLesen() {
  return druckoptionenPruefen(gruppeLesen(SCHLUESSEL.druckoptionen, DRUCKOPTIONEN_STANDARD));
}

const S = DRUCKOPTIONEN_STANDARD;

// A number (or a numeric text), whole and clamped to a byte; anything else is no code page.
function codepagePruefen(wert) {
  const zahl = typeof wert === 'number' || (typeof wert === 'string' && wert.trim() !== '') ? Math.trunc(Number(wert)) : NaN;
  return Number.isFinite(zahl) ? Math.min(255, Math.max(0, zahl)) : S.codepage;
}

const jaNein = (wert, standard) => (typeof wert === 'boolean' ? wert : standard);

/**
 * The options group with every field checked (see `druckoptionenLesen`). The three overrides of
 * the Service's settings are null when this PC sets none. A stored null logo is a logo turned off.
 */
export function druckoptionenPruefen(o) {
  return {
    ...o,
    printsEnabled: jaNein(o.printsEnabled, S.printsEnabled),
    copies: Number.isInteger(o.copies) && o.copies >= 1 ? o.copies : S.copies,
    paperWidth: o.paperWidth === 58 || o.paperWidth === 80 ? o.paperWidth : S.paperWidth,
    codepage: codepagePruefen(o.codepage),
    kassenlade: jaNein(o.kassenlade, S.kassenlade),
    logo: o.logo === null ? false : jaNein(o.logo, S.logo),
  };
}

export const APP_STANDARD = Object.freeze({ bildschirmAn: false });
export const TRESILO_STANDARD = Object.freeze({ adresse: '127.0.0.1', gekoppeltSeit: null });

export const ERINNERT_GRENZE = 500;
export const GESENDET_GRENZE = 1000;

/** The raw text under a key, or null when there is none or the store cannot be read. */
export function textLesen(schluessel) {
  try {
    const text = umgebung.speicher?.getItem(schluessel);
    return typeof text === 'string' && text !== '' ? text : null;
  } catch {
    return null;
  }
}

function jsonLesen(schluessel) {
  const text = textLesen(schluessel);
  if (text === null) return { da: false };
  try {
    return { da: true, wert: JSON.parse(text) };
  } catch {
    return { da: false };
  }
}

/**
 * A settings group: a fresh object with the defaults, the stored fields laid over them
 * (shallow; a stored null stays null; unknown stored fields are kept).
 */
export function gruppeLesen(schluessel, standard) {
  const gelesen = jsonLesen(schluessel);
  if (!gelesen.da || !istObjekt(gelesen.wert)) return { ...standard };
  return { ...standard, ...gelesen.wert };
}

/** The stored JSON value, or `ersatz` when absent, empty or unreadable. */
export function wertLesen(schluessel, ersatz = null) {
  const gelesen = jsonLesen(schluessel);
  return gelesen.da ? gelesen.wert : ersatz;
}

/**
 * Stores the value as JSON, or removes the key for null/undefined. A failure (storage full,
 * storage disabled) is logged; the caller carries on with its in-memory value.
 */
export function wertSchreiben(schluessel, wert) {
  try {
    const speicher = umgebung.speicher;
    if (!speicher) throw new Error('Kein lokaler Speicher vorhanden');
    if (wert == null) speicher.removeItem(schluessel);
    else speicher.setItem(schluessel, JSON.stringify(wert));
  } catch (fehler) {
    umgebung.konsole.error('Einstellung konnte nicht gespeichert werden', fehler);
  }
}

/** The list with `neu` appended, cut to its newest `grenze` entries. */
export function gekappteListe(liste, neu, grenze) {
  return [...liste, neu].slice(-grenze);
}

/** Reminders marked done, as a set in the order they were added. */
export function erinnertLesen() {
  const wert = wertLesen(SCHLUESSEL.erinnert);
  if (!Array.isArray(wert)) return new Set();
  return new Set(wert.filter((id) => typeof id === 'string' || typeof id === 'number'));
}

/** Stores the set of done reminders, keeping only the newest 500. */
export function erinnertSchreiben(menge) {
  wertSchreiben(SCHLUESSEL.erinnert, [...menge].slice(-ERINNERT_GRENZE));
}

/**
 * A stored printer choice ("drucker" or "kuechendrucker") as {address, name}, or null when there
 * is none or it is not a usable choice: every choice is stored with both, so one without a name
 * is damaged and reads as no printer, on the screen and when printing alike.
 */
export function druckerwahlLesen(schluessel) {
  const wert = wertLesen(schluessel);
  if (!istObjekt(wert)) return null;
  const { address, name } = wert;
  if (typeof address !== 'string' || address === '' || typeof name !== 'string' || name === '') return null;
  return { address, name };
}
