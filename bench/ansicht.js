// Cost of one full render (neuZeichnen) of the order view with 500 held orders, 60 cards shown
// and one order selected (figures, never pass/fail; the goal is under 8 ms):
//   - in Debian's Chromium (browser-only mode, ui/ served from loopback)
//   - in the real program over WebDriver, when KELLVIO_BUILD has one and a display is there
//     (inside the test environment: eval "$(scripts/testenv start)"; node bench/ansicht.js)
import { existsSync } from 'node:fs';
import { browserStarten } from '../tests/screens/hilfen/browser.js';
import { uiServerStarten } from '../sim/ui-server.js';
import { programmPfad, sitzungStarten } from '../tests/e2e/hilfen/webdriver.js';

const LAEUFE = 300;
const AUFWAERMEN = 50;

// Runs inside the page: fills the state with 500 orders and times renders. Self-contained, so
// that it can be sent to Chromium and to WebKit alike.
async function messen(laeufe, aufwaermen) {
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
  const skript = [];
  const mitLayout = [];
  for (let i = 0; i < aufwaermen + laeufe; i++) {
    const a = performance.now();
    z.neuZeichnen();
    const b = performance.now();
    void document.body.getBoundingClientRect().height;
    void document.querySelector('.detail').offsetHeight;
    const c = performance.now();
    if (i >= aufwaermen) {
      skript.push(b - a);
      mitLayout.push(c - a);
    }
  }
  const median = (l) => {
    const x = [...l].sort((p, q) => p - q);
    return x[Math.floor(x.length / 2)];
  };
  return {
    karten: document.querySelectorAll('.liste .karte').length,
    gewaehlt: document.querySelector('.detail .gross')?.textContent,
    skript: median(skript),
    mitLayout: median(mitLayout),
    p90: [...mitLayout].sort((p, q) => p - q)[Math.floor(laeufe * 0.9)],
  };
}

function ausgeben(wo, e) {
  console.log(`${wo}: ${e.karten} Karten, gewählt ${e.gewaehlt}; neuZeichnen Median ${e.skript.toFixed(2)} ms, ` +
    `mit Stil und Layout Median ${e.mitLayout.toFixed(2)} ms (90 % unter ${e.p90.toFixed(2)} ms), ${LAEUFE} Läufe`);
}

async function chromium() {
  const [browser, ui] = await Promise.all([browserStarten(), uiServerStarten()]);
  try {
    const seite = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage();
    await seite.goto(`${ui.url}/index.html`);
    await seite.locator('.code-eingabe').waitFor();
    ausgeben('Chromium', await seite.evaluate(`(${messen})(${LAEUFE}, ${AUFWAERMEN})`));
  } finally {
    await browser.close();
    await ui.close();
  }
}

async function programm() {
  if (!existsSync(programmPfad) || !process.env.DISPLAY) {
    console.log(`kellvio (WebKitGTK): übersprungen – ${existsSync(programmPfad) ? 'kein DISPLAY' : `${programmPfad} fehlt`}`);
    return;
  }
  const sitzung = await sitzungStarten();
  try {
    await sitzung.warten(() => sitzung.skript('return !!document.querySelector(".code-eingabe")'), { was: 'die Seite' });
    const ergebnis = await sitzung.skriptAsync(
      `const fertig = arguments[0]; (${messen})(${LAEUFE}, ${AUFWAERMEN}).then(fertig, (e) => fertig({fehler: String(e)}));`,
    );
    if (ergebnis.fehler) throw new Error(ergebnis.fehler);
    ausgeben('kellvio (WebKitGTK)', ergebnis);
  } finally {
    await sitzung.beenden();
  }
}

await chromium();
await programm();
