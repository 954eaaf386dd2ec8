// The order view: the day's orders in four tabs on the left, the selected order on the right.

import { elementBauen } from './element.js';
import { bestelldetailBauen, bestelldetailEingaben } from './bestelldetail.js';
import { ansichtZeigen, bestellungWaehlen, neuZeichnen, stationsZustand } from '../station/zustand.js';
import { STATUS_GRUPPEN, betragText, ordnungListe, statusText, uhrzeitLokal } from '../station/bestellung.js';
import { istVorbestellung } from '../alarm/erinnerung.js';

/** The list shows at most this many cards; the rest are still counted in the tab. */
export const MAX_KARTEN = 60;

export const REITER = Object.freeze([
  Object.freeze({ filter: 'offen', label: 'Offen' }),
  Object.freeze({ filter: 'neu', label: 'Neu' }),
  Object.freeze({ filter: 'arbeit', label: 'Angenommen' }),
  Object.freeze({ filter: 'fertig', label: 'Fertig' }),
]);

/** All held orders, newest first, split into the four tabs. */
export function reiterGruppen() {
  const gruppen = Object.fromEntries(REITER.map((r) => [r.filter, []]));
  const alle = [...stationsZustand.bestellungen.values()].sort(ordnungListe);
  for (const b of alle) {
    for (const r of REITER) if (STATUS_GRUPPEN[r.filter].includes(b.status)) gruppen[r.filter].push(b);
  }
  return gruppen;
}

function reiterWaehlen(filter) {
  ansichtZeigen('liste', filter);
  bestellungWaehlen(null);
  neuZeichnen();
}

function karteWaehlen(id) {
  bestellungWaehlen(id);
  neuZeichnen();
}

function kartenAbzeichen(status) {
  const extra = status === 'NEU' ? ' neu' : status === 'ANGENOMMEN' ? ' gruen' : '';
  return elementBauen('span', { class: `abzeichen${extra}` }, statusText(status) ?? '');
}

function karteBauen(b, aktiv) {
  const klassen = ['karte', b.status === 'NEU' && 'neu', aktiv && 'aktiv'].filter(Boolean).join(' ');
  const art = b.type === 'LIEFERUNG' ? 'Lieferung' : 'Abholung';
  const bis = b.estimatedReadyAt ? ` · bis ${uhrzeitLokal(b.estimatedReadyAt)}` : '';
  return elementBauen(
    'button',
    { class: klassen, onclick: () => karteWaehlen(b.id) },
    elementBauen('div', { class: 'nummer' }, `#${b.number} · ${b.customerName ?? ''} `, kartenAbzeichen(b.status)),
    elementBauen(
      'div',
      { class: 'meta' },
      `${uhrzeitLokal(b.createdAt)} · ${art} · ${betragText(b.totalCents)}${bis}`,
      istVorbestellung(b) &&
        elementBauen('span', { class: 'abzeichen vorbestellung' }, `⏰ ${uhrzeitLokal(b.requestedAt)}`),
    ),
  );
}

function leererBereich() {
  const text = stationsZustand.verbindungszustand === 'verbunden'
    ? 'Bereit – warte auf Bestellungen …'
    : 'Verbinde mit dem Server …';
  return elementBauen('div', { class: 'leer' }, text);
}

// Keys of the parts that exist once; cards are kept under their order's id.
const INHALT = Symbol('inhalt');
const LISTE = Symbol('liste');
const REITER_LEISTE = Symbol('reiter');
const KEINE = Symbol('keine');
const DETAIL = Symbol('detail');
const LEER = Symbol('leer');

/**
 * A card kept while its order is unchanged. The selection is marked on the kept card instead of
 * rebuilding it. A card that is rebuilt starts with the height its predecessor had: out of view
 * it is not laid out until it comes near, and a shorter estimate would shorten the list and move
 * what the user is looking at.
 */
function karteBehalten(vorrat, b, aktiv) {
  const vorher = vorrat.vorher(b.id);
  const karte = vorrat.nachEingaben(b.id, [b], () => karteBauen(b, aktiv));
  if (karte !== vorher) {
    const hoehe = vorher?.offsetHeight;
    if (hoehe > 0) karte.style.containIntrinsicSize = `auto ${hoehe}px`;
  }
  vorrat.danach(() => karte.classList.toggle('aktiv', aktiv));
  return karte;
}

/**
 * List and detail pane. Parts whose order or state did not change are the elements of the last
 * render (see `Vorrat`).
 * @param {import('./vorrat.js').Vorrat} vorrat
 * @returns {HTMLElement}
 */
export function bestellansichtBauen(vorrat) {
  const z = stationsZustand;
  const gruppen = reiterGruppen();
  const filter = Object.hasOwn(gruppen, z.filter) ? z.filter : 'offen';
  const aktuelle = gruppen[filter];
  const gewaehlt = (z.gewaehlt != null ? z.bestellungen.get(z.gewaehlt) : null) ?? aktuelle[0] ?? null;

  const reiter = elementBauen(
    'div',
    { class: 'reiter' },
    REITER.map((r) =>
      elementBauen(
        'button',
        { class: r.filter === filter ? 'gewaehlt' : null, onclick: () => reiterWaehlen(r.filter) },
        `${r.label} (${gruppen[r.filter].length})`,
      ),
    ),
  );
  const karten = aktuelle.length > 0
    ? aktuelle.slice(0, MAX_KARTEN).map((b) => karteBehalten(vorrat, b, b === gewaehlt))
    : [vorrat.gleichesBehalten(KEINE, elementBauen('p', { class: 'hinweis' }, 'Keine Bestellungen.'))];
  const rechts = gewaehlt
    ? vorrat.nachEingaben(DETAIL, bestelldetailEingaben(gewaehlt), () => bestelldetailBauen(gewaehlt))
    : vorrat.gleichesBehalten(LEER, leererBereich());

  const liste = vorrat.behaelter(LISTE, () => elementBauen('aside', { class: 'liste' }),
    [vorrat.gleichesBehalten(REITER_LEISTE, reiter), ...karten]);
  return vorrat.behaelter(INHALT, () => elementBauen('div', { class: 'inhalt' }), [liste, rechts]);
}
