// The settings screen, the second main view: everything that belongs to this PC, in five
// sections. It holds no state of its own; typed values that must survive a render live in
// `stationsZustand`, and the frame keeps its scroll position.

import { elementBauen } from './element.js';
import { tonAbschnittBauen } from './einstellungen/ton.js';
import { druckerAbschnittBauen } from './einstellungen/drucker.js';
import { bonAbschnittBauen } from './einstellungen/bon.js';
import { kassenAbschnittBauen } from './einstellungen/kasse.js';
import { programmAbschnittBauen } from './einstellungen/programm.js';

export { einstellungenLaden } from './einstellungen/laden.js';
export { abschnittBauen, schalterBauen } from './einstellungen/bausteine.js';
export { tonAendern, tonAuswahl } from './einstellungen/ton.js';
export { druckerWaehlen } from './einstellungen/druckerwahl.js';
export { netzdruckerUebernehmen } from './einstellungen/netzdrucker.js';
export { druckoptionAendern } from './einstellungen/bon.js';

/** The settings screen: a scroll container of class "einstellungen" with the sections in order. */
export function einstellungenBauen() {
  return elementBauen(
    'div',
    { class: 'einstellungen' },
    tonAbschnittBauen(),
    druckerAbschnittBauen(),
    bonAbschnittBauen(),
    kassenAbschnittBauen(),
    programmAbschnittBauen(),
  );
}
