// The fixed parts of the register link: where the register listens, which orders it gets and how
// its refusals are read. Pure functions, no state.

export const KASSE_PORT = 47811;
export const KASSE_STANDARD_ADRESSE = '127.0.0.1';
export const PFAD_KOPPELN = '/tresilo/v1/koppeln';
export const PFAD_BESTELLUNGEN = '/tresilo/v1/bestellungen';
export const PFAD_INFO = '/tresilo/v1/info';
export const GEHEIMNIS_NAME = 'tresilo-schluessel';
/** Orders created up to this long before the register pairing are still handed over. */
export const NACHLAUF_MS = 360 * 60 * 1000;

/** The address with the register's default port appended when it names none. */
export function kassenZiel(adresse) {
  const text = String(adresse ?? '').trim();
  return text.includes(':') ? text : `${text}:${KASSE_PORT}`;
}

/** The register's own `fehler` text from an answer body, or the fallback. */
export function kassenFehlertext(inhalt, ersatz) {
  try {
    const fehler = JSON.parse(inhalt)?.fehler;
    return fehler == null ? ersatz : String(fehler);
  } catch {
    return ersatz;
  }
}

/**
 * Whether the order goes to the register in its current state: every finished order, and a
 * pay-in-shop pickup already when it is ready, so the register can take the money. Demonstration
 * orders never.
 */
export function kassenUebergabe(b) {
  if (b?.vorfuehrung) return false;
  if (b.status === 'ERLEDIGT') return true;
  return b.status === 'ABHOLBEREIT' && b.paymentMethod === 'VOR_ORT';
}
