// Shape checks for values that come from outside (the Service, local storage): one definition
// each, so that every entry point accepts and drops the same things.

/** A plain object: not null, not an array. */
export function istObjekt(wert) {
  return wert !== null && typeof wert === 'object' && !Array.isArray(wert);
}

/** The value when it is an array, else an empty one. */
export function listeOderLeer(wert) {
  return Array.isArray(wert) ? wert : [];
}

/** An order id the store can key by: a non-empty text or a finite number. */
export function bestellIdGueltig(id) {
  return (typeof id === 'string' && id !== '') || (typeof id === 'number' && Number.isFinite(id));
}

/** The value when it is a text, else "". */
export function textOderLeer(wert) {
  return typeof wert === 'string' ? wert : '';
}
