// Fuzzer of the Service's messages: valid messages with a field replaced by any JSON value or
// removed, huge texts, deep nesting, unknown types, invalid JSON, binary frames and a flood,
// delivered through the real connection into the real dispatcher, alarm, print queue and screens.
// Staff send real requests meanwhile, so answers (valid or not) meet pending ones, and status
// updates hit stored orders as well as unknown ones. Nothing may throw or be logged as an error,
// the store holds only usable orders, and afterwards the station, once staff have handled every
// new order and it fell silent, still takes a new order, acknowledges it and starts ringing again.
// Seeded; KELLVIO_SEED replays.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { station, aufraeumen, ruhe, bestellung, START, MINUTE, iso } from '../hilfen/station.js';
import { attrappenDokument } from '../hilfen/attrappen-dokument.js';
import { umgebungSetzen } from '../../../ui/station/umgebung.js';
import { hakenSetzen } from '../../../ui/station/haken.js';
import { ansichtZeichnen } from '../../../ui/ansicht/rahmen.js';
import { bestellungGueltig } from '../../../ui/station/bestellung.js';
import { stationsZustand as zustand } from '../../../ui/station/zustand.js';
import { zufallsquelle } from '../../../sim/zufall.js';
import { statusAnfordern } from '../../../ui/aktionen/aktionen.js';

const SAAT = Number(process.env.KELLVIO_SEED ?? 4711);
const NACHRICHTEN = 400;

afterEach(aufraeumen);

function fuzzStation() {
  const s = station({ speicher: { druckoptionen: JSON.stringify({ printsEnabled: true }) } });
  const dokument = attrappenDokument();
  umgebungSetzen({ dokument });
  hakenSetzen({ ansichtZeichnen });
  return { ...s, dokument };
}

function text(z) {
  return z.eins([
    '', 'x', '<img src=x onerror=alert(1)>', '\u202eabc', '\ud800', '\x1b\x70\x00', 'Ä'.repeat(z.ganz(1, 50)),
    'y'.repeat(100_000), '__proto__', 'constructor', 'toString',
  ]);
}

function jsonWert(z, tiefe = 0) {
  switch (z.ganz(0, tiefe > 3 ? 6 : 8)) {
    case 0: return null;
    case 1: return z.chance(0.5);
    case 2: return z.eins([0, -1, 1.5, 1e308, -1e308, 2 ** 53 + 1, Number.MAX_SAFE_INTEGER]);
    case 3: case 4: return text(z);
    case 5: return z.eins(['NEU', 'ANGENOMMEN', 'ERLEDIGT', 'STORNIERT', 'LIEFERUNG', 'ABHOLUNG', '2025-03-05T12:00:00Z']);
    case 6: return {};
    case 7: return Array.from({ length: z.ganz(0, 3) }, () => jsonWert(z, tiefe + 1));
    default: return Object.fromEntries(Array.from({ length: z.ganz(0, 3) }, () => [text(z), jsonWert(z, tiefe + 1)]));
  }
}

function verschachtelt(tiefe) {
  let wert = {};
  for (let i = 0; i < tiefe; i += 1) wert = { a: [wert] };
  return wert;
}

/** A deep copy to mutate without touching the store; null for one nested too deep to copy. */
function kopie(wert) {
  try {
    return structuredClone(wert);
  } catch {
    return null;
  }
}

/** The message kinds the Service sends, valid. `entfernt` is left out: it ends the pairing. */
function gueltig(z, offen) {
  const b = bestellung({ createdAt: iso(START - z.ganz(0, 60) * MINUTE) });
  // A status update for an order the station holds, or for one it has never seen.
  const gespeichert = [...zustand.bestellungen.values()];
  const bekannt = gespeichert.length > 0 && z.chance(0.6) ? kopie(z.eins(gespeichert)) ?? b : b;
  return z.eins([
    () => ({ typ: 'bestellung', bestellung: b }),
    () => ({ typ: 'bestellung.status', bestellung: { ...bekannt, status: z.eins(['ANGENOMMEN', 'UNTERWEGS', 'ERLEDIGT', 'STORNIERT']) } }),
    () => ({
      typ: 'hallo', drucker: { printsEnabled: true, copies: 2, paperWidth: 80 }, fahrer: { modus: 'AUS', liste: [] },
      bestellungen: [b, bestellung({ status: 'ANGENOMMEN' })], restaurant: { name: 'Pizzeria' }, geraet: { name: 'Kasse' },
    }),
    () => ({ typ: 'einstellungen', drucker: { copies: z.ganz(0, 3), paperWidth: 58 } }),
    () => ({ typ: 'fahrer', fahrer: { modus: 'LISTE', aufBon: true, liste: [{ id: 'f1', name: 'Ali', kuerzel: 'A', farbe: '#f00' }] } }),
    () => ({ typ: 'fahrerAbrechnung', tag: '2025-03-05', zeilen: [{ name: 'Ali', lieferungen: 3, summeCents: 4200 }] }),
    () => ({ typ: 'pause', an: z.chance(0.5) }),
    () => ({ typ: z.eins(['hinweis', 'fehler']), text: 'Achtung' }),
    () => ({ typ: 'status.antwort', anfrageId: offen ?? 'x', ok: true, bestellung: { ...b, status: 'ANGENOMMEN' } }),
    () => ({ typ: 'pong' }),
    () => ({ typ: z.eins(['unbekannt', 'BESTELLUNG', '', 'hallo ', 'toString', '__proto__', 'constructor']) }),
  ])();
}

// Replaces or removes one field anywhere in the message.
function verformen(z, nachricht) {
  const pfade = [];
  const sammeln = (wert, pfad) => {
    if (wert === null || typeof wert !== 'object') return;
    for (const schluessel of Object.keys(wert)) {
      pfade.push([...pfad, schluessel]);
      sammeln(wert[schluessel], [...pfad, schluessel]);
    }
  };
  sammeln(nachricht, []);
  const pfad = z.eins(pfade);
  let ziel = nachricht;
  for (const teil of pfad.slice(0, -1)) ziel = ziel[teil];
  const letzter = pfad.at(-1);
  if (z.chance(0.2)) delete ziel[letzter];
  else ziel[letzter] = z.chance(0.05) ? verschachtelt(z.ganz(100, 2000)) : jsonWert(z);
  return nachricht;
}

function rahmen(z, offen) {
  const art = z.ganz(0, 19);
  if (art === 0) return z.eins(['{', '', 'null', '[]', '"hallo"', '1e999', '{"typ":', '\u0000', '{"typ":"bestellung"}x']);
  if (art === 1) return '['.repeat(z.ganz(1000, 200_000)) + ']'.repeat(z.ganz(0, 10));
  if (art === 2) return { binaer: z.eins([new ArrayBuffer(z.ganz(0, 64)), new Blob(['{"typ":"pong"}'])]) };
  const nachricht = gueltig(z, offen);
  return art < 6 ? nachricht : verformen(z, nachricht);
}

function zustellen(ws, frame) {
  if (frame?.binaer !== undefined) ws.onmessage?.({ type: 'message', data: frame.binaer });
  else ws.empfangen(frame);
}

function pruefen(s, was) {
  assert.deepEqual(s.konsole.zeilen.filter((l) => l.stufe === 'error').map((l) => [l.text, String(l.rest[0]?.stack ?? l.rest[0]).split('\n').slice(0, 4).join(' | ')]), [], `${was}: an error was logged`);
  for (const [id, b] of zustand.bestellungen) assert.ok(bestellungGueltig(b) && b.id === id, `${was}: unusable order ${id} stored`);
  assert.equal(zustand.verbindungszustand, 'verbunden', `${was}: the connection went down`);
}

/** Staff accept or decline one new order through the real request path; the Service answers later. */
function staffHandeln(z) {
  const neue = [...zustand.bestellungen.values()].filter((b) => b.status === 'NEU');
  if (neue.length === 0) return;
  const b = z.eins(neue);
  statusAnfordern(b, z.eins(['ANGENOMMEN', 'ABGELEHNT']), { minuten: 20, grund: 'ausgelastet' });
}

/** Every new order handled at the counter's other device: the Service pushes each one's new status. */
async function allesBedienen(s) {
  for (const b of [...zustand.bestellungen.values()].filter((x) => x.status === 'NEU')) {
    s.empfangen({ typ: 'bestellung.status', bestellung: { ...b, status: 'ANGENOMMEN' } });
  }
  await ruhe();
}

async function nimmtNochAn(s) {
  await allesBedienen(s);
  assert.equal(zustand.alarm, null, 'silent once every new order is handled');
  const vorher = s.befehle('alarm_starten').length;
  const b = bestellung();
  s.empfangen({ typ: 'bestellung', bestellung: b });
  await ruhe();
  assert.ok(s.ws.typen('empfangen').some((n) => n.orderId === b.id), 'a new order is still acknowledged');
  assert.equal(zustand.bestellungen.get(b.id)?.status, 'NEU');
  assert.ok(s.dokument.app.textContent.includes(`#${b.number}`), 'and shown');
  assert.equal(s.befehle('alarm_starten').length, vorher + 1, 'and it starts ringing again');
}

test(`mutated, malformed and binary Service messages change nothing they should not (seed ${SAAT})`, async () => {
  const s = fuzzStation();
  const zz = zufallsquelle(SAAT);
  const ende = Date.now() + 90_000;
  for (let i = 0; i < NACHRICHTEN && Date.now() < ende; i += 1) {
    if (zz.chance(0.15)) staffHandeln(zz);
    const offen = s.ws.typen('status').at(-1)?.anfrageId;
    const frame = rahmen(zz, offen);
    zustellen(s.ws, frame);
    await ruhe();
    pruefen(s, `seed ${SAAT}, message ${i}: ${JSON.stringify(frame)?.slice(0, 300)}`);
  }
  await nimmtNochAn(s);
});

test(`a flood of 1,000 messages at once is taken in full (seed ${SAAT})`, async () => {
  const s = fuzzStation();
  const zz = zufallsquelle(SAAT + 1);
  const neue = [];
  for (let i = 0; i < 1000; i += 1) {
    if (zz.chance(0.5)) {
      const b = bestellung();
      neue.push(b.id);
      s.empfangen({ typ: 'bestellung', bestellung: b });
    } else {
      // A greeting replaces the whole store by design; the flood is about losing nothing else.
      const frame = rahmen(zz);
      if (frame?.typ !== 'hallo') zustellen(s.ws, frame);
    }
  }
  await ruhe();
  pruefen(s, `seed ${SAAT}, flood`);
  const bestaetigt = new Set(s.ws.typen('empfangen').map((n) => n.orderId));
  assert.deepEqual(neue.filter((id) => !bestaetigt.has(id)), [], 'every new order acknowledged');
  assert.deepEqual(neue.filter((id) => !zustand.bestellungen.has(id)), [], 'every new order stored');
  await nimmtNochAn(s);
});
