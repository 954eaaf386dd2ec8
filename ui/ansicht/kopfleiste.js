// The header bar: restaurant, new-order count, pause badge, connection state and the switch
// between the order view and the settings.

import { elementBauen } from './element.js';
import { einstellungenLaden } from './einstellungen.js';
import { ansichtZeigen, neueBestellungen, neuZeichnen, stationsZustand } from '../station/zustand.js';
import { imHintergrund } from '../station/protokoll.js';

const VERBINDUNGS_TEXTE = Object.freeze({ verbunden: 'Verbunden', verbinde: 'Verbinde …' });

/** Switches `ansicht` to the settings screen, renders, and loads the settings without waiting. */
export function einstellungenOeffnen() {
  ansichtZeigen('einstellungen');
  neuZeichnen();
  imHintergrund('Einstellungen konnten nicht geladen werden', einstellungenLaden);
}

function ansichtWechseln() {
  if (stationsZustand.ansicht === 'einstellungen') {
    ansichtZeigen('liste');
    neuZeichnen();
  } else {
    einstellungenOeffnen();
  }
}

/** @returns {HTMLElement} */
export function kopfleisteBauen() {
  const z = stationsZustand;
  const n = neueBestellungen().length;
  return elementBauen(
    'header',
    { class: 'kopf' },
    elementBauen('h1', null, z.kopplung?.restaurantName ?? ''),
    n > 0 && elementBauen('span', { class: 'abzeichen neu' }, `${n} neu`),
    z.pause === true &&
      elementBauen(
        'span',
        { class: 'abzeichen pausiert', title: 'Der Inhaber hat im Dashboard „Heute keine Bestellungen“ eingeschaltet.' },
        'PAUSIERT – Bestellseite nimmt nichts an',
      ),
    elementBauen(
      'span',
      { class: 'verbindung' },
      elementBauen('span', { class: `status-punkt ${z.verbindungszustand}` }),
      VERBINDUNGS_TEXTE[z.verbindungszustand] ?? 'Keine Verbindung',
    ),
    elementBauen(
      'button',
      { class: 'knopf-leise', onclick: ansichtWechseln },
      z.ansicht === 'einstellungen' ? '← Bestellungen' : '⚙ Einstellungen',
    ),
  );
}
