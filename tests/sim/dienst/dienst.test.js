// The simulated Service itself: what tests, the demo and the screens rely on it for.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createInterface } from 'node:readline';
import WebSocket from 'ws';
import { dienstStarten, demoBestellung, demoVerlauf, zufallsquelle } from '../../../sim/dienst/index.js';
import { demoAbstand } from '../../../sim/dienst/demo.js';
import { bestellungGueltig, nachlassListe } from '../../../ui/station/bestellung.js';

test('demo orders are valid records whose totals add up, and a seed repeats them', () => {
  const z = zufallsquelle(11);
  const arten = new Set();
  for (let i = 0; i < 300; i++) {
    const b = demoBestellung(z, { jetzt: Date.UTC(2025, 0, 5, 12), nummer: i });
    assert.ok(bestellungGueltig(b));
    const waren = b.items.reduce((s, a) => s + a.totalCents, 0);
    const rabatt = nachlassListe(b).reduce((s, n) => s + n.cents, 0);
    assert.equal(b.totalCents, Math.max(0, waren + (b.depositCents ?? 0) + (b.deliveryFeeCents ?? 0) - rabatt));
    if (b.type === 'LIEFERUNG') assert.ok(b.street && b.zip && b.city);
    arten.add(b.type).add(b.paymentMethod);
    if (b.ageCheck) arten.add('alter');
    if (b.vorfuehrung) arten.add('vorfuehrung');
    if (b.requestedAt) arten.add('vorbestellung');
    if (b.items.some((a) => a.options.some((o) => /^\d+x /.test(o.name)))) arten.add('2x');
  }
  for (const art of ['LIEFERUNG', 'ABHOLUNG', 'ONLINE', 'BAR', 'KARTE', 'VOR_ORT', 'alter', 'vorfuehrung', 'vorbestellung', '2x']) {
    assert.ok(arten.has(art), art);
  }
  assert.deepEqual(demoBestellung(zufallsquelle(5), { jetzt: 1, nummer: 1 }), demoBestellung(zufallsquelle(5), { jetzt: 1, nummer: 1 }));
  assert.ok(demoVerlauf(zufallsquelle(3)).every(bestellungGueltig));
});

test('the payment label of a demo order always fits its method, also when the method is picked', () => {
  const LABELS = { ONLINE: ['PayPal', 'Kreditkarte', 'Apple Pay'], BAR: ['Barzahlung'], KARTE: ['EC-Karte an der Tür'], VOR_ORT: ['Zahlung im Laden'] };
  for (let seed = 1; seed <= 40; seed += 1) {
    for (const zahlung of [undefined, 'ONLINE']) {
      const b = demoBestellung(zufallsquelle(seed), { jetzt: 1, nummer: 1, zahlung });
      assert.ok(LABELS[b.paymentMethod].includes(b.paymentLabel), `${seed} ${zahlung}: ${b.paymentMethod} (${b.paymentLabel})`);
      if (zahlung) assert.equal(b.paymentMethod, zahlung);
    }
  }
});

test('demo orders come quickly twice, then at the calmer pace; a faster pace is kept throughout', () => {
  assert.deepEqual([0, 1, 2, 7].map((n) => demoAbstand(n)), [20, 20, 120, 120]);
  assert.deepEqual([0, 2].map((n) => demoAbstand(n, 0.2)), [0.2, 0.2]);
});

test('pairing answers CORS for the page and refuses what it did not hand out', async () => {
  const dienst = await dienstStarten();
  try {
    const vorab = await fetch(`${dienst.httpUrl}/koppeln`, {
      method: 'OPTIONS',
      headers: { origin: 'kellvio://app', 'access-control-request-method': 'POST' },
    });
    assert.equal(vorab.status, 204);
    assert.equal(vorab.headers.get('access-control-allow-origin'), 'kellvio://app');
    const kaputt = await fetch(`${dienst.httpUrl}/koppeln`, { method: 'POST', body: 'kein json' });
    assert.equal(kaputt.status, 400);
    const alt = dienst.codeAusgeben({ gueltigMs: -1 });
    const abgelaufen = await fetch(`${dienst.httpUrl}/koppeln`, { method: 'POST', body: JSON.stringify({ code: alt }) });
    assert.deepEqual(await abgelaufen.json(), { fehler: 'Der Code ist ungültig oder abgelaufen.' });
    const code = dienst.codeAusgeben();
    const gut = await fetch(`${dienst.httpUrl}/koppeln/`, {
      method: 'POST',
      headers: { origin: 'http://127.0.0.1:5000', 'content-type': 'application/json' },
      body: JSON.stringify({ code, name: 'Kasse 2', appVersion: 'win-0.1.0' }),
    });
    assert.equal(gut.headers.get('access-control-allow-origin'), 'http://127.0.0.1:5000');
    const inhalt = await gut.json();
    assert.equal(inhalt.geraet.name, 'Kasse 2');
    assert.ok(dienst.geraete.has(inhalt.geraeteschluessel));
  } finally {
    await dienst.close();
  }
});

test('a station socket with an unknown key is closed with 4001; the simulator only binds loopback', async () => {
  await assert.rejects(dienstStarten({ host: '0.0.0.0' }));
  const dienst = await dienstStarten();
  try {
    assert.equal(dienst.host, '127.0.0.1');
    const ws = new WebSocket(`${dienst.url}/geraet?key=falsch`);
    const [code] = await once(ws, 'close');
    assert.equal(code, 4001);
    await dienst.ruhe();
  } finally {
    await dienst.close();
  }
});

test('the command line prints its address and a pairing code and runs the demo by itself', async () => {
  const kind = spawn(process.execPath, ['sim/dienst/cli.js', '--demo', '--tempo', '0.2', '--seed', '1'], {
    cwd: new URL('../../../', import.meta.url),
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  try {
    const zeilen = createInterface({ input: kind.stdout })[Symbol.asyncIterator]();
    const adresse = (await zeilen.next()).value;
    const code = (await zeilen.next()).value;
    assert.match(adresse, /^Dienst-Simulator läuft: ws:\/\/127\.0\.0\.1:\d+$/);
    assert.match(code, /^Kopplungscode: \d{6}$/);
    assert.match((await zeilen.next()).value, /^Demo: die ersten zwei Bestellungen .* alle ~0\.2 s .*\(--tempo SEKUNDEN/);
    const url = adresse.split(': ')[1];
    const antwort = await fetch(`${url.replace(/^ws/, 'http')}/koppeln`, {
      method: 'POST',
      body: JSON.stringify({ code: code.split(': ')[1], name: 'Demo-PC' }),
    });
    const { geraeteschluessel } = await antwort.json();
    const ws = new WebSocket(`${url}/geraet?key=${encodeURIComponent(geraeteschluessel)}`);
    const typen = [];
    ws.on('message', (daten) => typen.push(JSON.parse(daten.toString()).typ));
    while (!typen.includes('bestellung')) await once(ws, 'message');
    assert.equal(typen[0], 'hallo');
    ws.close();
    await once(ws, 'close');
  } finally {
    kind.kill('SIGTERM');
    await once(kind, 'exit');
  }
});

test('forgotten orders leave the list the next greeting brings', async () => {
  const dienst = await dienstStarten();
  try {
    const a = dienst.neueBestellung();
    const b = dienst.neueBestellung();
    dienst.statusAendern(a.id, 'ERLEDIGT');
    assert.deepEqual(dienst.vergessen((x) => x.status === 'ERLEDIGT'), [a.id]);
    assert.deepEqual(dienst.hallo().bestellungen.map((x) => x.id), [b.id]);
  } finally {
    await dienst.close();
  }
});
