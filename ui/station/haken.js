// The one way a module reaches a layer below its own: the core reaches the modules built on it
// (receipts and print queue, alarm and reminders, register link, updates, screens), and the print
// code reaches the alarm, only by calling a seam by name. A module imports what lies in its own
// layer or above it, never below. The owning module fills its seams once when it loads, and does
// nothing else on import:
//
//   import { hakenSetzen } from '../station/haken.js';
//   hakenSetzen({ alarmAbgleichen, erinnerungPruefen });
//
// Every seam must be filled by the time the station starts: an unfilled one is a start-up error
// the user sees, because a missing import in main.js would otherwise silently keep, say, the
// alarm from ringing.

const SEAMS = Object.freeze({
  // print queue (druck/)
  warteschlangeBeobachten: 'registers the one change listener of the print queue (listener)',
  warteschlangeSichern: 'writes the print queue to local storage',
  warteschlangeWiederherstellen: 'queues the saved print jobs again (async)',
  fahrerAbrechnungDrucken: 'prints a driver settlement (restaurantName, tag, zeilen, paperWidth), async',
  druckerPruefen: 'checks the counter printer and sets druckerProblem (async)',
  // receipts (bon/): the receipt code's own copy of the driver switch
  fahrerAufBonSetzen: 'sets whether counter receipts print the assigned driver (an)',
  // alarm, warnings, reminders (alarm/)
  alarmAbgleichen: 'brings the host alarm in line with the state (async)',
  warntonSpielen: 'plays the throttled warning tone',
  verbindungsWarnungAktiv: 'true while the disconnection warning applies',
  druckerWarnungPruefen: 'plays the printer warning tone, throttled',
  druckerWarnungZuruecksetzen: 'lets the printer warning sound at the next check (a new printer problem)',
  lautstaerkeAktualisieren: 're-reads the system volume into lautstaerke (async)',
  lautstaerkeWarnung: 'the current volume warning text or null',
  erinnerungPruefen: 'drops a reminder whose grounds are gone and shows a due one if there is room (async)',
  erinnerungBeenden: 'ends the showing reminder ("erledigt" or "schlummern"), async',
  // order actions (aktionen/)
  annahmeNachholen: 'prints an order arriving accepted whose acceptance here lost its answer (bestellung)',
  // register link (kasse/)
  kasseStarten: 'starts the register link (listener); resolves once its key is read',
  kassenSenden: 'sends the waiting register bookings (async)',
  kassenEinreihen: 'offers an order to the register hand-off',
  // updates
  updatePruefen: 'checks for an update (mitRueckmeldung), async',
  updateInstallieren: 'downloads and installs the offered update (async)',
  // screens (ansicht/)
  ansichtZeichnen: 'rebuilds the view from the state (stationsZustand)',
});

/** The filled seams; a slot is null until its module registers. */
export const haken = Object.seal(Object.fromEntries(Object.keys(SEAMS).map((name) => [name, null])));

/** Fills seams. Unknown names are a programming error and throw at once. */
export function hakenSetzen(teile) {
  for (const [name, fn] of Object.entries(teile)) {
    if (!(name in SEAMS)) throw new Error(`Unbekannter Haken: ${name}`);
    if (fn != null && typeof fn !== 'function') throw new Error(`Haken ${name} ist keine Funktion`);
    haken[name] = fn ?? null;
  }
}

/** Empties every seam (tests start from a bare core). */
export function hakenZuruecksetzen() {
  for (const name of Object.keys(SEAMS)) haken[name] = null;
}

/** Names of the seams nobody filled. */
export function fehlendeHaken() {
  return Object.keys(SEAMS).filter((name) => haken[name] == null);
}

/**
 * Calls a seam and returns its result. The start refuses to run while a seam is empty, so an
 * empty one is met only by a test that runs the bare core; there it does nothing and gives
 * undefined, as a layer that is not loaded would. Every call from the core goes through here.
 */
export function hakenRufen(name, ...argumente) {
  if (!(name in SEAMS)) throw new Error(`Unbekannter Haken: ${name}`);
  const fn = haken[name];
  return fn ? fn(...argumente) : undefined;
}
