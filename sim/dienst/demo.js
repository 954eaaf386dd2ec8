/**
 * Realistic German guest orders for the simulated Service: deliveries and pickups, pre-orders,
 * paid and unpaid, cash/card/pay-in-shop, age-restricted articles, options, discounts, deposits
 * and demonstration orders. Seeded, so a test or a demo run can be repeated exactly.
 */

import { zufallsquelle } from '../zufall.js';

export { zufallsquelle };

const VORNAMEN = ['Anna', 'Jonas', 'Leonie', 'Murat', 'Sophie', 'Lukas', 'Elif', 'Maximilian', 'Hannah', 'Pawel',
  'Marie', 'Tobias', 'Aylin', 'Felix', 'Jürgen', 'Özlem', 'Björn', 'Chiara'];
const NACHNAMEN = ['Müller', 'Schmidt', 'Yılmaz', 'Weber', 'Schäfer', 'Becker', 'Kowalski', 'Hoffmann', 'Wagner',
  'Demir', 'Krüger', 'Neumann', 'Großmann', 'Fischer'];
const STRASSEN = ['Hauptstraße', 'Bahnhofstraße', 'Gartenweg', 'Schillerstraße', 'Am Mühlbach', 'Lindenallee',
  'Königsberger Straße', 'Friedrich-Ebert-Platz', 'Rosenstraße', 'Weißenburger Straße'];
const ORTE = [['10115', 'Berlin'], ['10117', 'Berlin'], ['10119', 'Berlin'], ['10405', 'Berlin']];
const ETAGEN = ['3. OG links', 'EG, Klingel Müller/Schmidt', 'Hinterhaus, 2. OG', '5. Stock, kein Aufzug', ''];
const NOTIZEN = ['Bitte klingeln, Kind schläft', 'Bitte ohne Zwiebeln', 'Wechselgeld für 50 €', 'Hintereingang nutzen',
  'Extra scharf!', ''];

const SPEISEN = [
  { name: 'Pizza Margherita', groessen: [['26 cm', 850], ['32 cm', 1050]], optionen: [['Extra Käse', 150], ['Knoblauch', 50]] },
  { name: 'Pizza Salami', groessen: [['26 cm', 950], ['32 cm', 1190]], optionen: [['Extra Käse', 150], ['Peperoni', 80]] },
  { name: 'Pizza Funghi', groessen: [['26 cm', 920], ['32 cm', 1150]], optionen: [['Rucola', 120]] },
  { name: 'Spaghetti Bolognese', groessen: [[null, 1090]], optionen: [['Parmesan', 100]] },
  { name: 'Penne all’arrabbiata', groessen: [[null, 990]], optionen: [] },
  { name: 'Döner Teller', groessen: [[null, 1250]], optionen: [['2x Knoblauchsoße', 100], ['Scharf', 0], ['Ohne Zwiebeln', 0]] },
  { name: 'Falafel Wrap', groessen: [[null, 790]], optionen: [['Extra Hummus', 120]] },
  { name: 'Salat Caprese', groessen: [[null, 890]], optionen: [['Balsamico-Dressing', 0]] },
  { name: 'Pommes frites', groessen: [['klein', 350], ['groß', 490]], optionen: [['2x Mayo', 60], ['Ketchup', 30]] },
  { name: 'Tiramisu', groessen: [[null, 550]], optionen: [] },
];
const GETRAENKE = [
  { name: 'Coca-Cola 0,33 l', preis: 250, pfand: 25, allergene: [], zusatz: ['1', '2'] },
  { name: 'Apfelschorle 0,5 l', preis: 290, pfand: 25, allergene: [], zusatz: [] },
  { name: 'Wasser still 0,5 l', preis: 190, pfand: 25, allergene: [], zusatz: [] },
];
const ALKOHOL = [
  { name: 'Peroni Bier 0,33 l', preis: 350, pfand: 8, minAge: 16 },
  { name: 'Rotwein Montepulciano 0,75 l', preis: 1490, pfand: 0, minAge: 16 },
  { name: 'Grappa 0,2 l', preis: 1290, pfand: 0, minAge: 18 },
];
const FAHRER = [
  { id: 'f-1', name: 'Ali Kaya', kuerzel: 'AK', farbe: '#2563eb' },
  { id: 'f-2', name: 'Jana Novak', kuerzel: 'JN', farbe: '#16a34a' },
  { id: 'f-3', name: 'Tim Berger' },
];

/** The driver list the demo Service starts with. */
export function demoFahrer() {
  return FAHRER.map((f) => ({ ...f }));
}

function speise(z) {
  const s = z.eins(SPEISEN);
  const [sizeName, preis] = z.eins(s.groessen);
  const quantity = z.chance(0.2) ? 2 : 1;
  const options = s.optionen.filter(() => z.chance(0.35)).map(([name, priceCents]) => ({ name, priceCents }));
  const einzel = preis + options.reduce((summe, o) => summe + o.priceCents, 0);
  return {
    name: s.name,
    ...(sizeName ? { sizeName } : {}),
    quantity,
    totalCents: einzel * quantity,
    options,
    allergens: z.chance(0.5) ? ['A', 'G'] : [],
    additives: [],
    vatRate: 7,
    ...(z.chance(0.1) ? { note: 'gut durch' } : {}),
  };
}

function getraenk(z, alkohol) {
  const g = alkohol ? z.eins(ALKOHOL) : z.eins(GETRAENKE);
  const quantity = z.ganz(1, 3);
  return {
    name: g.name,
    quantity,
    totalCents: g.preis * quantity,
    options: [],
    allergens: g.allergene ?? [],
    additives: g.zusatz ?? [],
    vatRate: 19,
    ...(g.pfand ? { depositCents: g.pfand } : {}),
    ...(alkohol ? { minAge: g.minAge, ageRestricted: true } : {}),
  };
}

function isoPlus(jetzt, minuten) {
  return new Date(jetzt + minuten * 60000).toISOString();
}

let laufendeNummer = 1000;

/** Seconds between demo orders once the first two have come, and before that. */
export const DEMO_TEMPO_S = 120;
export const DEMO_ANFANGSTEMPO_S = 20;

/**
 * The mean gap before the next demo order, in seconds, when `bisher` have come: the first two
 * quickly, so there is something to try at once, then the calmer `tempo`.
 */
export function demoAbstand(bisher, tempo = DEMO_TEMPO_S, anfangsTempo = DEMO_ANFANGSTEMPO_S) {
  return bisher < 2 ? Math.min(anfangsTempo, tempo) : tempo;
}

/**
 * One new guest order.
 * @param {ReturnType<typeof zufallsquelle>} z
 * @param {{jetzt?: number, status?: string, vorfuehrung?: string|null, nummer?: number, zahlung?: string}} [optionen]
 *   `zahlung` picks the payment method (with its matching label) instead of drawing one
 */
export function demoBestellung(z, optionen = {}) {
  const jetzt = optionen.jetzt ?? Date.now();
  const lieferung = z.chance(0.6);
  const items = [];
  for (let i = 0, n = z.ganz(1, 4); i < n; i++) items.push(speise(z));
  if (z.chance(0.5)) items.push(getraenk(z, false));
  const alkohol = z.chance(0.2);
  if (alkohol) items.push(getraenk(z, true));

  const warenwert = items.reduce((summe, a) => summe + a.totalCents, 0);
  const depositCents = items.reduce((summe, a) => summe + (a.depositCents ?? 0) * a.quantity, 0);
  const deliveryFeeCents = lieferung ? z.eins([0, 150, 250]) : 0;
  const b = {
    id: `b-${jetzt.toString(36)}-${Math.floor(z.zahl() * 1e6).toString(36)}`,
    number: optionen.nummer ?? ++laufendeNummer,
    status: optionen.status ?? 'NEU',
    type: lieferung ? 'LIEFERUNG' : 'ABHOLUNG',
    createdAt: new Date(jetzt).toISOString(),
    customerName: `${z.eins(VORNAMEN)} ${z.eins(NACHNAMEN)}`,
    customerPhone: `0${z.ganz(151, 179)} ${z.ganz(1000000, 9999999)}`,
    items,
  };
  if (lieferung) {
    const [zip, city] = z.eins(ORTE);
    Object.assign(b, { street: z.eins(STRASSEN), houseNumber: String(z.ganz(1, 120)), zip, city });
    const etage = z.eins(ETAGEN);
    if (etage) b.floorBell = etage;
  }
  const notiz = z.eins(NOTIZEN);
  if (notiz) b.note = notiz;
  if (z.chance(0.2)) b.requestedAt = isoPlus(jetzt, z.eins([45, 60, 90, 120]));

  let rabatt = 0;
  if (z.chance(0.15)) {
    b.discountCents = 300;
    b.voucherCode = z.chance(0.7) ? 'WILLKOMMEN3' : '';
    rabatt = 300;
  } else if (z.chance(0.1)) {
    b.nachlass = [{ text: 'Treuerabatt 10 %', cents: Math.round(warenwert / 10) }];
    rabatt = b.nachlass[0].cents;
  }
  if (depositCents) b.depositCents = depositCents;
  if (deliveryFeeCents) b.deliveryFeeCents = deliveryFeeCents;
  b.totalCents = Math.max(0, warenwert + depositCents + deliveryFeeCents - rabatt);

  // The label always matches the method, also when the caller picks the method.
  const gezogen = z.eins(lieferung ? ['ONLINE', 'BAR', 'KARTE'] : ['ONLINE', 'BAR', 'VOR_ORT']);
  const zahlung = optionen.zahlung ?? gezogen;
  b.paymentMethod = zahlung;
  b.paymentLabel = { ONLINE: z.eins(['PayPal', 'Kreditkarte', 'Apple Pay']), BAR: 'Barzahlung', KARTE: 'EC-Karte an der Tür', VOR_ORT: 'Zahlung im Laden' }[zahlung];
  if (zahlung === 'ONLINE') b.paymentStatus = 'BEZAHLT';
  if (alkohol) {
    b.ageCheck = true;
    const grenze = Math.max(...items.map((a) => a.minAge ?? 0));
    b.minAge = grenze === 18 ? 0 : grenze;
  }
  const vorfuehrung = optionen.vorfuehrung === undefined ? (z.chance(0.1) ? 'Demo-Pizzeria' : null) : optionen.vorfuehrung;
  if (vorfuehrung) {
    b.vorfuehrung = vorfuehrung;
    b.note = `VORFÜHRUNG · ${vorfuehrung}${b.note ? ` – ${b.note}` : ''}`;
  }
  return b;
}

/** A few orders from earlier today, so a fresh demo station has a history to show. */
export function demoVerlauf(z, jetzt = Date.now()) {
  const verlauf = [];
  for (const [vorMinuten, status] of [[190, 'ERLEDIGT'], [150, 'ERLEDIGT'], [120, 'ABGELEHNT'], [75, 'ERLEDIGT'],
    [40, 'UNTERWEGS'], [25, 'ANGENOMMEN']]) {
    const b = demoBestellung(z, { jetzt: jetzt - vorMinuten * 60000, status, vorfuehrung: null });
    if (status === 'ABGELEHNT') b.rejectReason = 'Wir sind gerade ausgelastet und können nicht rechtzeitig liefern.';
    if (status !== 'ABGELEHNT') b.estimatedReadyAt = isoPlus(jetzt, 30 - vorMinuten);
    if (b.type === 'LIEFERUNG' && status !== 'ABGELEHNT' && status !== 'ANGENOMMEN') b.fahrer = { ...FAHRER[verlauf.length % 2] };
    verlauf.push(b);
  }
  const vorbestellung = demoBestellung(z, { jetzt: jetzt - 20 * 60000, status: 'ANGENOMMEN', vorfuehrung: null });
  vorbestellung.requestedAt = isoPlus(jetzt, 25);
  vorbestellung.estimatedReadyAt = vorbestellung.requestedAt;
  verlauf.push(vorbestellung);
  return verlauf;
}
