// Pre-order reminders: an accepted order the guest wants later is brought back with the alarm
// shortly before its requested time. "Erledigt" is remembered across reloads (the last 500),
// a snooze only until the document reloads.

import { umgebung } from '../station/umgebung.js';
import { betragText, ordnungErinnerung, uhrzeitLokal } from '../station/bestellung.js';
import { hakenSetzen } from '../station/haken.js';
import { ERINNERT_GRENZE, erinnertSchreiben } from '../station/speicher.js';
import { bestellungWaehlen, istGekoppelt, neueBestellungen, neuZeichnen, stationsZustand } from '../station/zustand.js';
import { alarmAbgleichen } from './alarmsteuerung.js';

const MINUTE = 60000;
/** A reminder can still come up this long after the requested time. */
export const NACHLAUF_MS = 60 * MINUTE;
export const SCHLUMMER_MINUTEN = 5;

/** Lead time of the reminder: 15 minutes for a pickup, 30 for a delivery. */
export function vorlaufMinuten(bestellung) {
  return bestellung?.type === 'ABHOLUNG' ? 15 : 30;
}

function zeit(iso) {
  if (typeof iso !== 'string' || iso === '') return NaN;
  return Date.parse(iso);
}

/** True when the guest asked for a time more than the lead time after ordering. */
export function istVorbestellung(bestellung) {
  const gewuenscht = zeit(bestellung?.requestedAt);
  const bestellt = zeit(bestellung?.createdAt);
  if (!Number.isFinite(gewuenscht) || !Number.isFinite(bestellt)) return false;
  return gewuenscht - bestellt > vorlaufMinuten(bestellung) * MINUTE;
}

function istFaellig(b, erinnert, schlummern, jetzt) {
  if (b?.status !== 'ANGENOMMEN' || erinnert.has(b.id) || !istVorbestellung(b)) return false;
  const gewuenscht = zeit(b.requestedAt);
  if (jetzt < gewuenscht - vorlaufMinuten(b) * MINUTE || jetzt > gewuenscht + NACHLAUF_MS) return false;
  const bis = schlummern.get(b.id);
  return bis == null || bis <= jetzt;
}

/**
 * The pre-order to remind of now, or null: accepted, not done, not snoozed, inside its window;
 * the earliest requested time first, ties in store order.
 * @param {Map<unknown, object>|Iterable<object>} bestellungen
 * @param {Set<unknown>} erinnert
 * @param {Map<unknown, number>} schlummern
 * @param {number} jetzt ms since 1970
 */
export function faelligeVorbestellung(bestellungen, erinnert, schlummern, jetzt) {
  const liste = bestellungen instanceof Map ? [...bestellungen.values()] : [...bestellungen];
  const kandidaten = liste.filter((b) => istFaellig(b, erinnert, schlummern, jetzt));
  return kandidaten.sort(ordnungErinnerung)[0] ?? null;
}

// A showing reminder stays only while its order is accepted, no new order waits and the PC is
// paired; otherwise it goes without being marked done, so it can come back later.
function erinnerungGilt(z) {
  return istGekoppelt() && neueBestellungen().length === 0 && z.bestellungen.get(z.erinnerung)?.status === 'ANGENOMMEN';
}

/**
 * Brings the reminder in line with the state: drops a showing one whose grounds are gone, then
 * shows the due one unless a new order waits, one already shows or the PC is unpaired. This
 * module alone writes `erinnerung`, `erinnert` and `schlummern`.
 */
export async function erinnerungPruefen() {
  const z = stationsZustand;
  if (z.erinnerung != null) {
    if (erinnerungGilt(z)) return;
    z.erinnerung = null;
  }
  if (!istGekoppelt() || neueBestellungen().length > 0) return;
  const b = faelligeVorbestellung(z.bestellungen, z.erinnert, z.schlummern, umgebung.jetzt());
  if (!b) return;
  z.erinnerung = b.id;
  bestellungWaehlen(b.id);
  await alarmAbgleichen();
  neuZeichnen();
}

function alsErledigtMerken(id) {
  const erinnert = stationsZustand.erinnert;
  erinnert.add(id);
  // Memory keeps what storage keeps, so a reload changes nothing about which ones are done.
  for (const alt of erinnert) {
    if (erinnert.size <= ERINNERT_GRENZE) break;
    erinnert.delete(alt);
  }
  erinnertSchreiben(erinnert);
}

/**
 * Ends the showing reminder: "erledigt" remembers it for good, "schlummern" brings it back in
 * 5 minutes. Then the alarm follows and the next due reminder may show at once.
 * @param {'erledigt'|'schlummern'} art
 */
export async function erinnerungBeenden(art) {
  if (art !== 'erledigt' && art !== 'schlummern') throw new TypeError(`Unbekanntes Ende einer Erinnerung: ${art}`);
  const z = stationsZustand;
  const id = z.erinnerung;
  if (id == null) return;
  if (art === 'erledigt') alsErledigtMerken(id);
  else z.schlummern.set(id, umgebung.jetzt() + SCHLUMMER_MINUTEN * MINUTE);
  z.erinnerung = null;
  await alarmAbgleichen();
  await erinnerungPruefen();
  neuZeichnen();
}

/** "in {n} Min.", "jetzt" or "seit {m} Min. fällig", from now to the requested time. */
export function faelligkeitText(requestedAt, jetzt = umgebung.jetzt()) {
  const n = Math.round((zeit(requestedAt) - jetzt) / MINUTE);
  if (!Number.isFinite(n)) return '';
  if (n > 0) return `in ${n} Min.`;
  if (n < 0) return `seit ${-n} Min. fällig`;
  return 'jetzt';
}

function artikelText(a) {
  const groesse = a?.sizeName ? ` ${a.sizeName}` : '';
  return `${a?.quantity ?? ''}x ${a?.name ?? ''}${groesse}`;
}

/** The lines of the reminder pop-up for an order. */
export function erinnerungsInhalt(bestellung, jetzt = umgebung.jetzt()) {
  const b = bestellung;
  const art = b.type === 'ABHOLUNG' ? 'Abholung' : 'Lieferung';
  return {
    titel: '⏰ ERINNERUNG',
    zeitzeile: `${art} um ${uhrzeitLokal(b.requestedAt)} Uhr (${faelligkeitText(b.requestedAt, jetzt)})`,
    bestellzeile: `#${b.number} · ${b.customerName} · ${betragText(b.totalCents)}`,
    telefon: `☎ ${b.customerPhone ?? ''}`,
    artikel: (Array.isArray(b.items) ? b.items : []).map(artikelText).join(', '),
    erledigt: '✓ Erledigt',
    schlummern: `In ${SCHLUMMER_MINUTEN} Min. nochmal`,
  };
}

hakenSetzen({ erinnerungPruefen, erinnerungBeenden });
