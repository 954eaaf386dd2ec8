// The three overlays: the red new-order pop-up, the blue pre-order reminder and the driver
// choice. Each lies over the whole window; the frame shows at most one of them.

import { elementBauen } from './element.js';
import { ablehnWahlBauen, annehmenKnopfBauen, bedienungEingaben, minutenWahlBauen } from './bedienung.js';
import { zahlungsanzeige } from './bestelldetail.js';
import { ansichtZeigen, bestellungWaehlen, neueBestellungen, neuZeichnen, popupVerbergen, stationsZustand } from '../station/zustand.js';
import { betragText, uhrzeitLokal } from '../station/bestellung.js';
import { fahrerDialog, fahrerUebernehmen, fahrerWahlAbbrechen } from '../aktionen/fahrer.js';
import { erinnerungBeenden, erinnerungsInhalt } from '../alarm/erinnerung.js';
import { imHintergrund } from '../station/protokoll.js';
import { listeOderLeer } from '../station/pruefen.js';

function artikelKurz(b, trenner) {
  return listeOderLeer(b.items)
    .map((a) => `${a.quantity}x ${a.name}${a.sizeName ? ` ${a.sizeName}` : ''}`)
    .join(trenner);
}

/** "Alle Details ansehen": the pop-up goes, the order shows in the list; the alarm keeps ringing. */
function detailsAnsehen(b) {
  popupVerbergen(b.id);
  bestellungWaehlen(b.id);
  ansichtZeigen('liste', 'offen');
  neuZeichnen();
}

/** Everything the pop-up for the order is drawn from: the order, its controls, the other new orders. */
export function hinweisfensterEingaben(b) {
  return [b, ...bedienungEingaben(b), neueBestellungen().length];
}

/** @returns {HTMLElement} the red pop-up for a new order */
export function hinweisfensterBauen(b) {
  const lieferung = b.type === 'LIEFERUNG';
  const imFlug = stationsZustand.sendet.has(b.id);
  const weitere = neueBestellungen().length - 1;
  const zahlung = zahlungsanzeige(b);
  const adresse = lieferung ? ` · ${b.street ?? ''} ${b.houseNumber ?? ''}, ${b.zip ?? ''} ${b.city ?? ''}` : '';
  const abholzeit = b.requestedAt ? 'Abholzeit: Wunschzeit des Gastes' : 'Abholzeit laut Einstellung im Dashboard';
  return elementBauen(
    'div',
    { class: 'popup hinweisfenster', role: 'alertdialog', 'aria-label': 'Neue Bestellung' },
    elementBauen(
      'div',
      { class: 'hinweis-kasten' },
      elementBauen('h2', null, '🔔 NEUE BESTELLUNG'),
      weitere > 0 && elementBauen('p', { class: 'weitere' }, `+ ${weitere} weitere warten`),
      elementBauen(
        'div',
        { class: 'hinweis-kopf' },
        elementBauen('span', { class: 'nr' }, `#${b.number}`),
        lieferung
          ? elementBauen('span', { class: 'art lieferung' }, '🛵 LIEFERUNG')
          : elementBauen('span', { class: 'art abholung' }, '🛍 ABHOLUNG'),
        elementBauen('span', { class: 'betrag' }, betragText(b.totalCents)),
      ),
      elementBauen('p', { class: 'kunde' }, `${b.customerName ?? ''}${adresse}`),
      b.requestedAt ? elementBauen('p', { class: 'wunsch' }, `Wunschzeit: ${uhrzeitLokal(b.requestedAt)} Uhr`) : null,
      elementBauen('p', { class: `zahlung-kurz ${zahlung.klasse}` }, zahlung.text),
      elementBauen('p', { class: 'artikel' }, artikelKurz(b, ' · ')),
      b.note ? elementBauen('p', { class: 'artikel' }, `Anmerkung: ${b.note}`) : null,
      lieferung ? minutenWahlBauen() : elementBauen('p', { class: 'artikel' }, abholzeit),
      elementBauen('div', { class: 'aktionen' }, annehmenKnopfBauen(b, imFlug)),
      ablehnWahlBauen(b, imFlug),
      elementBauen(
        'button',
        { class: 'knopf-leise hell', onclick: () => detailsAnsehen(b) },
        'Alle Details ansehen (Ton läuft weiter)',
      ),
    ),
  );
}

/** @returns {HTMLElement} the blue reminder pop-up, or an empty div when its order is gone */
export function erinnerungsfensterBauen() {
  const b = stationsZustand.bestellungen.get(stationsZustand.erinnerung);
  if (!b) return elementBauen('div');
  const inhalt = erinnerungsInhalt(b);
  return elementBauen(
    'div',
    { class: 'popup erinnerung', role: 'alertdialog', 'aria-label': 'Erinnerung' },
    elementBauen('h2', null, inhalt.titel),
    elementBauen('p', null, inhalt.zeitzeile),
    elementBauen('p', null, inhalt.bestellzeile),
    elementBauen('p', { class: 'telefon' }, inhalt.telefon),
    elementBauen('p', null, inhalt.artikel),
    elementBauen(
      'div',
      { class: 'aktionen' },
      elementBauen(
        'button',
        { class: 'knopf-primaer', onclick: () => imHintergrund('Erinnerung', () => erinnerungBeenden('erledigt')) },
        inhalt.erledigt,
      ),
      elementBauen(
        'button',
        { onclick: () => imHintergrund('Erinnerung', () => erinnerungBeenden('schlummern')) },
        inhalt.schlummern,
      ),
    ),
  );
}

function fahrerKnopf(fahrer, gewaehlt) {
  const knopf = elementBauen(
    'button',
    {
      class: gewaehlt ? 'fahrer-knopf gewaehlt' : 'fahrer-knopf',
      onclick: () => imHintergrund('Fahrer', () => fahrerUebernehmen(fahrer.id)),
    },
    fahrer.kuerzel ? elementBauen('span', { class: 'fahrer-kuerzel' }, fahrer.kuerzel) : null,
    fahrer.name ?? '',
  );
  // Through the style object, so a colour text from the Service can never add other declarations.
  if (typeof fahrer.farbe === 'string' && fahrer.farbe !== '') knopf.style.borderLeft = `14px solid ${fahrer.farbe}`;
  return knopf;
}

/** Everything the driver choice is drawn from: the open dialog, its order and the driver settings. */
export function fahrerWahlEingaben() {
  const z = stationsZustand;
  return [z.fahrerWahl, z.bestellungen.get(z.fahrerWahl?.orderId) ?? null, z.fahrer];
}

/** @returns {HTMLElement} the driver choice, or an empty div when its order is gone */
export function fahrerWahlBauen() {
  const dialog = fahrerDialog();
  if (!dialog) return elementBauen('div');
  const b = dialog.bestellung;
  const ohne = () => imHintergrund('Fahrer', () => fahrerUebernehmen(null));
  return elementBauen(
    'div',
    { class: 'popup fahrer-wahl', role: 'dialog', 'aria-label': 'Welcher Fahrer?' },
    elementBauen('h2', null, 'Welcher Fahrer?'),
    elementBauen('p', null, `#${b.number} · ${b.street ?? ''} ${b.houseNumber ?? ''}`),
    elementBauen(
      'div',
      { class: 'fahrer-raster' },
      listeOderLeer(dialog.liste).map((f) => fahrerKnopf(f, dialog.aktuell != null && f.id === dialog.aktuell)),
    ),
    elementBauen(
      'div',
      { class: 'aktionen' },
      dialog.ohneFahrer && elementBauen('button', { onclick: ohne }, 'Ohne Fahrer weiter'),
      dialog.entfernen && elementBauen('button', { onclick: ohne }, 'Fahrer entfernen'),
      elementBauen('button', { onclick: fahrerWahlAbbrechen }, 'Abbrechen'),
    ),
  );
}
