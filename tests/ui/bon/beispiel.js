// Example orders and a reader for documents, shared by the receipt tests.

import { dokumentLesen } from '../../../sim/drucker/lesen.js';

/** A small pickup order; `teile` overrides fields. */
export function bestellung(teile = {}) {
  return {
    id: 'b-1',
    number: 1042,
    status: 'ANGENOMMEN',
    type: 'ABHOLUNG',
    createdAt: '2025-03-05T17:02:00Z',
    customerName: 'Jörg Straßmann',
    customerPhone: '0176 1234567',
    items: [{ name: 'Pizza Margherita', quantity: 1, totalCents: 1250, options: [] }],
    totalCents: 1250,
    paymentMethod: 'BAR',
    ...teile,
  };
}

/** A delivery with address, driver and extras. */
export function lieferung(teile = {}) {
  return bestellung({
    type: 'LIEFERUNG',
    street: 'Hauptstraße',
    houseNumber: '12a',
    zip: '10115',
    city: 'Berlin',
    fahrer: { id: 'f1', name: 'Ali', kuerzel: 'AL' },
    ...teile,
  });
}

/** The printed lines of a document with their styles. */
export function zeilen(bytes) {
  return dokumentLesen(bytes).filter((t) => t.art === 'zeile');
}

/** Only the texts of the printed lines. */
export function texte(bytes) {
  return zeilen(bytes).map((z) => z.text);
}

/** The printed line with exactly this text (trailing blanks ignored), or undefined. */
export function zeileMit(bytes, text) {
  return zeilen(bytes).find((z) => z.text.trimEnd() === text);
}
