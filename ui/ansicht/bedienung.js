// The controls a new order is accepted or declined with, shared by the detail pane and the
// new-order pop-up: delivery-time quick choice, accept button, reason drop-down and decline.

import { elementBauen } from './element.js';
import { stationsZustand } from '../station/zustand.js';
import {
  ablehnGruende,
  ablehnGrundWaehlen,
  bestellungAblehnen,
  bestellungAnnehmen,
  lieferMinutenAuswahl,
  minutenWaehlen,
} from '../aktionen/aktionen.js';
import { imHintergrund } from '../station/protokoll.js';

/**
 * What these controls of an order are drawn from besides the order: the chosen delivery time,
 * whether a request for it is in flight, and the reason picked for it.
 */
export function bedienungEingaben(bestellung) {
  const z = stationsZustand;
  return [z.minuten, z.sendet.has(bestellung.id), z.ablehnGrund.get(bestellung.id) ?? null];
}

/** The delivery-time quick choice, shared by all orders. */
export function minutenWahlBauen() {
  const gewaehlt = stationsZustand.minuten;
  return elementBauen(
    'div',
    { class: 'schnellwahl' },
    lieferMinutenAuswahl.map((n) =>
      elementBauen('button', { class: n === gewaehlt ? 'gewaehlt' : null, onclick: () => minutenWaehlen(n) }, `${n} Min.`),
    ),
  );
}

/** The accept button of an order; disabled while a request for it is in flight. */
export function annehmenKnopfBauen(bestellung, imFlug) {
  const text = imFlug
    ? 'Wird gesendet …'
    : bestellung.type === 'ABHOLUNG'
      ? '✓ ANNEHMEN'
      : `✓ ANNEHMEN · Lieferung in ${stationsZustand.minuten} Min.`;
  return elementBauen(
    'button',
    {
      class: 'knopf-gruen',
      disabled: imFlug ? '' : null,
      onclick: () => imHintergrund('Annehmen fehlgeschlagen', () => bestellungAnnehmen(bestellung)),
    },
    text,
  );
}

/** The reason drop-down and "✕ Ablehnen", in an "aktionen" row. */
export function ablehnWahlBauen(bestellung, imFlug) {
  const gespeichert = stationsZustand.ablehnGrund.get(bestellung.id) ?? null;
  const gueltig = ablehnGruende.some((g) => g.grund === gespeichert);
  return elementBauen(
    'div',
    { class: 'aktionen' },
    elementBauen(
      'select',
      {
        'aria-label': 'Grund für die Ablehnung',
        onchange: (ereignis) => ablehnGrundWaehlen(bestellung.id, ereignis.target.value),
      },
      elementBauen('option', { value: '', disabled: '', selected: gueltig ? null : '' }, 'Grund wählen …'),
      ablehnGruende.map((g) =>
        elementBauen('option', { value: g.grund, selected: g.grund === gespeichert ? '' : null }, g.label),
      ),
    ),
    elementBauen(
      'button',
      {
        class: 'knopf-rot',
        disabled: imFlug ? '' : null,
        onclick: () => imHintergrund('Ablehnen fehlgeschlagen', () => bestellungAblehnen(bestellung)),
      },
      '✕ Ablehnen',
    ),
  );
}
