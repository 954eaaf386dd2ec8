// The screens. Loading this module registers the renderer behind `neuZeichnen` and the
// start-up error display with the station core.

import { rendererSetzen } from '../station/zustand.js';
import { hakenSetzen } from '../station/haken.js';
import { startfehlerZeigen } from '../station/startfehler.js';
import { ansichtZeichnen } from './rahmen.js';
import { demoDruckerUebernehmen } from './demo.js';

export { elementBauen } from './element.js';
export { kopfleisteBauen, einstellungenOeffnen } from './kopfleiste.js';
export { einstellungenBauen, einstellungenLaden, abschnittBauen, schalterBauen } from './einstellungen.js';
export { warnleistenBauen, druckerWarnleiste, updateInstallierenSetzen } from './warnleisten.js';
export { kopplungsBildschirmBauen } from './kopplung.js';
export { bestellansichtBauen } from './bestellansicht.js';
export { bestelldetailBauen, zahlungsanzeige } from './bestelldetail.js';
export { minutenWahlBauen, annehmenKnopfBauen, ablehnWahlBauen } from './bedienung.js';
export { hinweisfensterBauen, erinnerungsfensterBauen, fahrerWahlBauen } from './fenster.js';
export { ansichtZeichnen };

rendererSetzen(ansichtZeichnen);
hakenSetzen({ startfehlerZeigen });
// Before start-up reads the stored printers.
demoDruckerUebernehmen();
