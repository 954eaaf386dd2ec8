// The register link as one import: loading this module also fills the station core's seams for
// start-up, the 30-s sending timer and the hand-off of greeted and updated orders.

import { hakenSetzen } from '../station/haken.js';
import { kasseStarten, kassenEinreihen, kassenSenden } from './anbindung.js';

export {
  ABWEISUNGEN_BIS_BEISEITE,
  beiseiteErneutSenden,
  beiseiteVerwerfen,
  kassenBeiseite,
  kasseStarten,
  kasseGekoppelt,
  kassenStatus,
  kassePaaren,
  kasseTrennen,
  kassenEinreihen,
  kassenSenden,
  kassenTest,
  kassenSuche,
} from './anbindung.js';
export { kassenZiel, kassenFehlertext, kassenUebergabe } from './regeln.js';
export { kassenBuchung } from './buchung.js';

hakenSetzen({ kasseStarten, kassenSenden, kassenEinreihen });
