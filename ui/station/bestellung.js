// The order record as the Service sends it, and the small helpers every part of the Web UI
// shares for it: money, times, discounts, the demo note, status labels, payment and age.
// None of them has side effects or changes the order it is given.

import { bestellIdGueltig, istObjekt } from './pruefen.js';

/** Order statuses and their labels. A status outside this table has no label. */
export const statusTexte = Object.freeze(
  Object.assign(Object.create(null), {
    ZAHLUNG_OFFEN: 'Wartet auf Zahlung',
    NEU: 'NEU',
    ANGENOMMEN: 'In Arbeit',
    UNTERWEGS: 'Unterwegs',
    ABHOLBEREIT: 'Abholbereit',
    ERLEDIGT: 'Erledigt',
    ABGELEHNT: 'Abgelehnt',
    STORNIERT: 'Storniert',
  }),
);

/** @param {string} status @returns {string|null} */
export function statusText(status) {
  return statusTexte[status] ?? null;
}

/** The list tabs an order can appear under. */
export const STATUS_GRUPPEN = Object.freeze({
  offen: Object.freeze(['NEU', 'ANGENOMMEN', 'UNTERWEGS', 'ABHOLBEREIT']),
  neu: Object.freeze(['NEU']),
  arbeit: Object.freeze(['ANGENOMMEN', 'UNTERWEGS', 'ABHOLBEREIT']),
  fertig: Object.freeze(['ERLEDIGT', 'ABGELEHNT', 'STORNIERT']),
});

/**
 * Whether a value can be kept in the order store at all: an object with an id to key it by and a
 * status to sort it by. Anything else would corrupt the store, so the connection drops it.
 */
export function bestellungGueltig(b) {
  return istObjekt(b) && bestellIdGueltig(b.id) && typeof b.status === 'string';
}

/**
 * The order without the list entries no screen or receipt can use: entries of `items`, of each
 * item's `options` and of `nachlass` that are not objects. Returns the order itself when nothing
 * had to go, else a cleaned copy; `verworfen` counts what went.
 * @returns {{bestellung: object, verworfen: number}}
 */
export function bestellungBereinigen(b) {
  let verworfen = 0;
  const nurObjekte = (liste) => {
    const gut = liste.filter(istObjekt);
    verworfen += liste.length - gut.length;
    return gut;
  };
  const sauber = { ...b };
  if (Array.isArray(b.items)) {
    sauber.items = nurObjekte(b.items).map((a) => (Array.isArray(a.options) ? { ...a, options: nurObjekte(a.options) } : a));
  }
  if (Array.isArray(b.nachlass)) sauber.nachlass = nurObjekte(b.nachlass);
  return { bestellung: verworfen > 0 ? sauber : b, verworfen };
}

function ganzzahl(wert) {
  const n = Number(wert);
  return Number.isFinite(n) ? Math.round(n) : 0;
}

/** 1250 → "12,50 €", −150 → "-1,50 €"; no thousands separator. Absent amounts count as 0. */
export function betragText(cents) {
  const n = ganzzahl(cents);
  const betrag = Math.abs(n);
  const euro = Math.floor(betrag / 100);
  const rest = String(betrag % 100).padStart(2, '0');
  return `${n < 0 ? '-' : ''}${euro},${rest} €`;
}

function datumOderNull(iso) {
  if (iso == null || iso === '') return null;
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? null : d;
}

const berlinUhr = new Intl.DateTimeFormat('de-DE', {
  timeZone: 'Europe/Berlin',
  hour: '2-digit',
  minute: '2-digit',
  hourCycle: 'h23',
});
const berlinDatum = new Intl.DateTimeFormat('de-DE', {
  timeZone: 'Europe/Berlin',
  day: 'numeric',
  month: 'numeric',
  year: 'numeric',
});

function teil(teile, art) {
  return teile.find((t) => t.type === art)?.value ?? '';
}

/** Time of day in Berlin for paper, "09:05"; "" for a missing or unreadable time. */
export function uhrzeitBerlin(iso) {
  const d = datumOderNull(iso);
  if (!d) return '';
  const teile = berlinUhr.formatToParts(d);
  return `${teil(teile, 'hour').padStart(2, '0')}:${teil(teile, 'minute').padStart(2, '0')}`;
}

/** "5.1.2025  09:05" in Berlin for paper; "" for a missing or unreadable time. */
export function datumZeitBerlin(iso) {
  const d = datumOderNull(iso);
  if (!d) return '';
  const teile = berlinDatum.formatToParts(d);
  const datum = `${Number(teil(teile, 'day'))}.${Number(teil(teile, 'month'))}.${teil(teile, 'year')}`;
  return `${datum}  ${uhrzeitBerlin(iso)}`;
}

/** Time of day in the PC's own time zone, for screens; "" for a missing or unreadable time. */
export function uhrzeitLokal(iso) {
  const d = datumOderNull(iso);
  if (!d) return '';
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

/**
 * The discount lines of an order: its `nachlass` list when it has one (even an empty one),
 * else one voucher line for a non-zero `discountCents`, else none.
 * @returns {{text: string, cents: number}[]}
 */
export function nachlassListe(b) {
  if (Array.isArray(b?.nachlass)) return b.nachlass.slice();
  const cents = ganzzahl(b?.discountCents);
  if (cents === 0) return [];
  const code = typeof b.voucherCode === 'string' ? b.voucherCode.trim() : '';
  return [{ text: `Gutschein ${code}`.trim(), cents }];
}

/**
 * A demo order's note without the "VORFÜHRUNG · {name}" prefix the Service puts in front,
 * for paper. null means: print no note.
 * @param {string|null|undefined} notiz
 * @param {string|null|undefined} vorfuehrung
 * @returns {string|null}
 */
export function anmerkungOhneVorfuehrung(notiz, vorfuehrung) {
  if (notiz == null) return null;
  const text = String(notiz);
  if (!vorfuehrung) return text;
  const praefix = `VORFÜHRUNG · ${vorfuehrung}`;
  if (!text.startsWith(praefix)) return text;
  const rest = text.slice(praefix.length).replace(/^\s*–\s*/, '').trim();
  return rest === '' ? null : rest;
}

/** The three payment classes, tested in this order. */
export const ZAHLUNG = Object.freeze({ ERSTATTET: 'erstattet', BEZAHLT: 'bezahlt', OFFEN: 'offen' });

/** @returns {'erstattet'|'bezahlt'|'offen'} */
export function Zahlungsstand(b) {
  if (b?.paymentStatus === 'ERSTATTET') return ZAHLUNG.ERSTATTET;
  if (b?.paymentStatus === 'BEZAHLT' || b?.paymentMethod === 'ONLINE') return ZAHLUNG.BEZAHLT;
  return ZAHLUNG.OFFEN;
}

/** What staff must collect for an open order; null when nothing is to be collected. */
export function Kassierhinweis(b) {
  if (Zahlungsstand(b) !== ZAHLUNG.OFFEN) return null;
  if (b?.paymentMethod === 'BAR') return 'BAR KASSIEREN';
  if (b?.paymentMethod === 'VOR_ORT') return 'BEI ABHOLUNG KASSIEREN';
  return 'KARTE AN DER TÜR';
}

/** Amount a receipt asks to collect: total minus what was not handed over, never below 0. */
export function zuKassierenCents(b) {
  return Math.max(0, ganzzahl(b?.totalCents) - ganzzahl(b?.ageFailedCents));
}

function positiveZahl(wert) {
  return typeof wert === 'number' && Number.isFinite(wert) && wert > 0;
}

/** The order's age limit: `minAge`, or 18 where it is absent or 0. */
export function altersgrenze(b) {
  return positiveZahl(b?.minAge) ? b.minAge : 18;
}

/** An article's age mark: "16+" for `minAge` 16, "18+" for `ageRestricted`, else null. */
export function altersMarke(artikel) {
  if (positiveZahl(artikel?.minAge)) return `${artikel.minAge}+`;
  if (artikel?.ageRestricted === true) return '18+';
  return null;
}

/** Option names like "2x Dip" stand as they are; every other one gets "+ " in front. */
export function optionsName(name) {
  const text = String(name ?? '');
  return /^\d+x /.test(text) ? text : `+ ${text}`;
}

function textVergleich(a, b) {
  const x = String(a ?? '');
  const y = String(b ?? '');
  return x < y ? -1 : x > y ? 1 : 0;
}

/** New orders: oldest `createdAt` first. Use with Array#sort (stable). */
export function ordnungNeue(a, b) {
  return textVergleich(a.createdAt, b.createdAt);
}

/** The order list: newest `createdAt` first. */
export function ordnungListe(a, b) {
  return textVergleich(b.createdAt, a.createdAt);
}

/** Reminders: earliest `requestedAt` first. */
export function ordnungErinnerung(a, b) {
  return textVergleich(a.requestedAt, b.requestedAt);
}
