// Fixed orders for the screen tests, so texts can be checked exactly.

let zaehler = 0;

function iso(msAbJetzt = 0) {
  return new Date(Date.now() + msAbJetzt).toISOString();
}

/** A cash delivery of two items, created now (or `vorMinuten` ago). */
export function lieferung(mehr = {}) {
  zaehler += 1;
  return {
    id: `t-${process.pid}-${zaehler}`,
    number: 2000 + zaehler,
    status: 'NEU',
    type: 'LIEFERUNG',
    createdAt: iso(zaehler),
    customerName: 'Anna Müller',
    customerPhone: '0151 2345678',
    street: 'Hauptstraße',
    houseNumber: '12',
    zip: '10115',
    city: 'Berlin',
    floorBell: '3. OG links',
    items: [
      { name: 'Pizza Margherita', sizeName: '32 cm', quantity: 1, totalCents: 1200,
        options: [{ name: 'Extra Käse', priceCents: 150 }, { name: '2x Dip', priceCents: 50 }], allergens: ['A', 'G'] },
      { name: 'Coca-Cola 0,33 l', quantity: 2, totalCents: 500, options: [], additives: ['1', '3'], depositCents: 25 },
    ],
    depositCents: 50,
    deliveryFeeCents: 250,
    totalCents: 2000,
    paymentMethod: 'BAR',
    paymentLabel: 'Barzahlung',
    ...mehr,
  };
}

/** A pickup paid in the shop. */
export function abholung(mehr = {}) {
  const b = lieferung({ type: 'ABHOLUNG', paymentMethod: 'VOR_ORT', paymentLabel: 'Zahlung im Laden',
    customerName: 'Jonas Weber', totalCents: 2350, deliveryFeeCents: undefined, ...mehr });
  for (const feld of ['street', 'houseNumber', 'zip', 'city', 'floorBell']) delete b[feld];
  return b;
}

/** ISO time `minuten` from now (negative: in the past). */
export function inMinuten(minuten) {
  return iso(minuten * 60000);
}

const uhr = new Intl.DateTimeFormat('de-DE', { timeZone: 'Europe/Berlin', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });

/** "HH:MM" as the station shows it (the test browser runs in Europe/Berlin). */
export function uhrzeit(isoText) {
  return uhr.format(new Date(isoText));
}
