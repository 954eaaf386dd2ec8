// Receipts per second for a 40-item delivery order at 80 mm: building the
// counter receipt alone, and the whole way to the host command (build,
// Base64, print-time patch, Base64 again). Prints figures; never fails on time.
//
//   node bench/bon.js [sekunden]

import { umgebungSetzen } from '../ui/station/umgebung.js';
import { bonErstellen } from '../ui/bon/thekenbon.js';
import { druckdatenAnpassen } from '../ui/druck/senden.js';
import { base64Dekodieren, base64Kodieren } from '../ui/druck/base64.js';

const daten = new Map([['druckoptionen', JSON.stringify({ kassenlade: true })]]);
umgebungSetzen({
  speicher: { getItem: (k) => daten.get(k) ?? null, setItem: (k, v) => daten.set(k, v), removeItem: (k) => daten.delete(k) },
});

const bestellung = {
  id: 'bench', number: 4711, status: 'ANGENOMMEN', type: 'LIEFERUNG', createdAt: '2025-03-05T17:02:00Z',
  estimatedReadyAt: '2025-03-05T17:45:00Z', customerName: 'Jörg Straßmann', customerPhone: '0176 1234567',
  street: 'Hauptstraße', houseNumber: '12a', zip: '10115', city: 'Berlin', floorBell: '3. OG links',
  note: 'Bitte nicht klingeln – Baby schläft. „Danke“!', paymentMethod: 'BAR', ageCheck: true,
  totalCents: 98_760, deliveryFeeCents: 250, depositCents: 150, nachlass: [{ text: 'Stammkunde', cents: 500 }],
  fahrer: { id: 'f', name: 'Ali', kuerzel: 'AL' },
  items: Array.from({ length: 40 }, (_, i) => ({
    name: `Pizza Nr. ${i + 1} Quattro-Stagioni mit Käse`, sizeName: i % 2 ? 'groß' : 'klein', quantity: 1 + (i % 3),
    totalCents: 1290 + i * 10, allergens: ['A', 'G'], additives: i % 4 ? [] : ['1', '3'], minAge: i % 10 === 0 ? 18 : undefined,
    note: i % 5 === 0 ? 'gut durch, extra knusprig' : undefined,
    options: [{ name: 'Extra Käse', priceCents: 100 }, { name: '2x Knoblauchsoße', priceCents: 50 }, { name: 'ohne Zwiebeln' }],
  })),
};
const einstellungen = { paperWidth: 80, mapsQr: true, kitchenFooter: true };

function messen(name, schritt, sekunden) {
  for (let i = 0; i < 50; i += 1) schritt(); // warm-up
  const ende = performance.now() + sekunden * 1000;
  let anzahl = 0;
  const start = performance.now();
  while (performance.now() < ende) {
    schritt();
    anzahl += 1;
  }
  const dauer = (performance.now() - start) / 1000;
  console.log(`${name}: ${Math.round(anzahl / dauer)} Bons/s (${anzahl} in ${dauer.toFixed(2)} s)`);
}

const sekunden = Number(process.argv[2] ?? 3);
const groesse = bonErstellen(bestellung, 'Pizzeria Bella Napoli', einstellungen).length;
console.log(`Thekenbon, 40 Artikel, 80 mm: ${groesse} Bytes`);
messen('bonErstellen', () => bonErstellen(bestellung, 'Pizzeria Bella Napoli', einstellungen), sekunden);
messen('bis zum Host-Befehl', () => {
  const b64 = base64Kodieren(bonErstellen(bestellung, 'Pizzeria Bella Napoli', einstellungen));
  return base64Kodieren(druckdatenAnpassen(base64Dekodieren(b64)));
}, sekunden);
