// Renders of the order view with 500 held orders, timed inside the page (shared by the render
// benchmark and the chain benchmark): a full one, and one after a single order changed.

// Runs inside the page: fills the state with 500 orders and times renders. Self-contained, so
// that it can be sent to Chromium and to WebKit alike.
export async function messen(laeufe, aufwaermen) {
  const z = await import(new URL('station/zustand.js', location.href).href);
  const s = z.stationsZustand;
  const jetzt = Date.now();
  const offen = ['ANGENOMMEN', 'UNTERWEGS', 'ABHOLBEREIT'];
  const fertig = ['ERLEDIGT', 'ERLEDIGT', 'ABGELEHNT', 'STORNIERT'];
  const bestellungen = new Map();
  for (let i = 0; i < 500; i++) {
    const lieferung = i % 3 !== 0;
    const b = {
      id: `bench-${i}`, number: 5000 + i, status: i < 150 ? offen[i % 3] : fertig[i % 4],
      type: lieferung ? 'LIEFERUNG' : 'ABHOLUNG', createdAt: new Date(jetzt - i * 60000).toISOString(),
      estimatedReadyAt: new Date(jetzt + 30 * 60000).toISOString(),
      requestedAt: i % 10 === 0 ? new Date(jetzt + 90 * 60000).toISOString() : undefined,
      customerName: `Gast ${i}`, customerPhone: '0151 2345678', street: 'Hauptstraße', houseNumber: String(i),
      zip: '10115', city: 'Berlin', note: i % 4 === 0 ? 'Bitte klingeln' : undefined,
      items: [
        { name: 'Pizza Margherita', sizeName: '32 cm', quantity: 2, totalCents: 2100,
          options: [{ name: 'Extra Käse' }, { name: '2x Dip' }], allergens: ['A', 'G'], additives: ['1'] },
        { name: 'Spaghetti Bolognese', quantity: 1, totalCents: 1090, options: [], note: 'ohne Parmesan' },
        { name: 'Coca-Cola 0,33 l', quantity: 3, totalCents: 750, options: [], depositCents: 25 },
        { name: 'Peroni 0,33 l', quantity: 1, totalCents: 350, options: [], minAge: 16, ageRestricted: true },
      ],
      nachlass: [{ text: 'Treuerabatt 10 %', cents: 429 }], depositCents: 75, deliveryFeeCents: 250,
      totalCents: 4186, paymentMethod: i % 2 ? 'BAR' : 'ONLINE', paymentStatus: i % 2 ? undefined : 'BEZAHLT',
      paymentLabel: i % 2 ? 'Barzahlung' : 'PayPal', ageCheck: true, minAge: 16,
      fahrer: i % 5 === 0 ? { id: 'f-1', name: 'Ali Kaya', kuerzel: 'AK' } : undefined,
    };
    bestellungen.set(b.id, b);
  }
  Object.assign(s, {
    kopplung: { apiUrl: 'ws://127.0.0.1:9', geraeteschluessel: 'bench', restaurantName: 'Bench', geraetName: 'PC' },
    verbindungszustand: 'verbunden', getrenntSeit: null, bestellungen, filter: 'offen', gewaehlt: 'bench-4',
    ansicht: 'liste', fahrer: { modus: 'OPTIONAL', aufBon: false, liste: [{ id: 'f-1', name: 'Ali Kaya' }] },
  });
  // A full render: the renderer keeps last render's elements per #app, so every run draws into a
  // fresh one, as the first render after a start or a page reload does.
  const frischesApp = () => {
    const alt = document.getElementById('app');
    const neu = alt.cloneNode(false);
    alt.replaceWith(neu);
  };
  const zeitnehmen = (vorbereiten, laeufeJetzt) => {
    const skript = [];
    const mitLayout = [];
    for (let i = 0; i < aufwaermen + laeufeJetzt; i++) {
      vorbereiten(i);
      const a = performance.now();
      z.ersteAnsichtZeichnen();
      const b = performance.now();
      void document.body.getBoundingClientRect().height;
      void document.querySelector('.detail').offsetHeight;
      const c = performance.now();
      if (i >= aufwaermen) {
        skript.push(b - a);
        mitLayout.push(c - a);
      }
    }
    return { skript, mitLayout };
  };
  const { skript, mitLayout } = zeitnehmen(frischesApp, laeufe);
  // One order's status changes, as an accepted order moving on: the render the day mostly does.
  const geaendert = zeitnehmen((i) => {
    const b = s.bestellungen.get('bench-7');
    s.bestellungen.set(b.id, { ...b, status: i % 2 ? 'UNTERWEGS' : 'ABHOLBEREIT' });
  }, laeufe).mitLayout;
  const median = (l) => {
    const x = [...l].sort((p, q) => p - q);
    return x[Math.floor(x.length / 2)];
  };
  return {
    karten: document.querySelectorAll('.liste .karte').length,
    gewaehlt: document.querySelector('.detail .gross')?.textContent,
    skript: median(skript),
    skriptAlle: skript,
    mitLayout: median(mitLayout),
    p90: [...mitLayout].sort((p, q) => p - q)[Math.floor(laeufe * 0.9)],
    alle: mitLayout,
    eineAenderung: median(geaendert),
    eineAenderungAlle: geaendert,
  };
}
