// The screens. Loading this module fills the seam behind `neuZeichnen` with the renderer.

import { hakenSetzen } from '../station/haken.js';
import { ansichtZeichnen } from './rahmen.js';

hakenSetzen({ ansichtZeichnen });
