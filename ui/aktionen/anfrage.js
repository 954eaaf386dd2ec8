// The in-flight mark of an order: while a request about it waits for the Service, its id is in
// `sendet` and the screens disable its controls. Both kinds of request (status, driver) wait here.

import { bestellungSpeichern, neuZeichnen, stationsZustand } from '../station/zustand.js';

/**
 * Waits for a request's answer with the order marked as sending, then keeps the order the Service
 * sent back. A mark set by a request still in flight for the same order is left to that request.
 * @param {string|number} id
 * @param {Promise<{ok: boolean, text?: string, bestellung?: object}|null>} warten
 */
export async function antwortAbwarten(id, warten) {
  const sendet = stationsZustand.sendet;
  const eigeneMarke = !sendet.has(id);
  if (eigeneMarke) sendet.add(id);
  let antwort;
  try {
    neuZeichnen();
    antwort = await warten;
  } finally {
    if (eigeneMarke) sendet.delete(id);
  }
  if (antwort?.bestellung) bestellungSpeichern(antwort.bestellung);
  return antwort;
}
