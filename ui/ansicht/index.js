// The screens. Loading this module fills the seam behind `neuZeichnen` with the renderer.

import { hakenSetzen } from '../station/haken.js';
import { ansichtZeichnen } from './rahmen.js';
import { demoDruckerUebernehmen } from './demo.js';

hakenSetzen({ ansichtZeichnen });
// Before start-up reads the stored printers.
demoDruckerUebernehmen();
