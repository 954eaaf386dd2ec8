// Counter receipts per second with the logo in front (the host's answer already cached) against
// without: build, logo, Base64, print-time patch, Base64 again, as the station sends it.
// The host bridge answers at once with a 288 × 144 raster, so the figure is the Web UI's share.
// Prints figures; never fails on time.
//
//   node bench/logo_bon.js [sekunden]

import { umgebungSetzen } from '../ui/station/umgebung.js';
import { stationsZustand } from '../ui/station/zustand.js';
import { bonErstellen } from '../ui/bon/thekenbon.js';
import { druckdatenAnpassen } from '../ui/druck/senden.js';
import { logoVoranstellen } from '../ui/druck/logo.js';
import { base64Dekodieren, base64Kodieren } from '../ui/druck/base64.js';

const sekunden = Number(process.argv[2] ?? 3);
const raster = Uint8Array.from([0x1d, 0x76, 0x30, 0x00, 36, 0, 144, 0, ...Array.from({ length: 36 * 144 }, (_, i) => i & 0xff)]);
const rasterText = base64Kodieren(raster);
const daten = new Map([['druckoptionen', JSON.stringify({ kassenlade: true, logo: true })]]);
umgebungSetzen({
  speicher: { getItem: (k) => daten.get(k) ?? null, setItem: (k, v) => daten.set(k, v), removeItem: (k) => daten.delete(k) },
  bruecke: { postMessage: async () => rasterText },
  konsole: console,
});

const bestellung = {
  id: 'bench', number: 4711, status: 'ANGENOMMEN', type: 'LIEFERUNG', createdAt: '2025-03-05T17:02:00Z',
  customerName: 'Jörg Straßmann', customerPhone: '0176 1234567', street: 'Hauptstraße', houseNumber: '12a',
  zip: '10115', city: 'Berlin', paymentMethod: 'BAR', totalCents: 4_560,
  items: Array.from({ length: 8 }, (_, i) => ({
    name: `Pizza Nr. ${i + 1}`, quantity: 1, totalCents: 570, options: [{ name: 'Extra Käse', priceCents: 100 }],
  })),
};
const einstellungen = { paperWidth: 80, mapsQr: true, kitchenFooter: true };

async function messen(name, mitLogo) {
  stationsZustand.logoUrl = mitLogo ? 'http://127.0.0.1/logo.png' : null;
  const schritt = async () => {
    const bon = await logoVoranstellen(bonErstellen(bestellung, 'Pizzeria Da Toni', einstellungen), 80);
    return base64Kodieren(druckdatenAnpassen(base64Dekodieren(base64Kodieren(bon))));
  };
  for (let i = 0; i < 50; i += 1) await schritt();
  let anzahl = 0;
  const start = performance.now();
  while (performance.now() - start < sekunden * 1000) {
    await schritt();
    anzahl += 1;
  }
  const dauer = (performance.now() - start) / 1000;
  console.log(`  ${name.padEnd(24)} ${(anzahl / dauer).toFixed(0).padStart(7)} Bons/s  (${((dauer * 1000) / anzahl).toFixed(3)} ms je Bon)`);
}

console.log(`Thekenbon (8 Artikel, 80 mm) bis zum Host-Befehl, je ${sekunden} s:`);
await messen('ohne Logo:', false);
await messen('mit Logo (288 × 144):', true);
