// The chains a restaurant notices, end to end, in the real program, and beside them the same Web
// UI in a Chromium app window (browser-only mode) against the same simulators. Figures only,
// never pass/fail:
//   node bench/kette.js            (starts its own test environment unless KELLVIO_TESTENV is set)
//   KETTE_LAEUFE=5 KETTE_KURZ=1 node bench/kette.js   fewer runs, short idle spans, for trying it out
//   KETTE_CPU=0.1 node bench/kette.js   the chains once on the whole machine and once with the
//                                       program's processes held to a tenth of one core (root)
//   KETTE_LAST=2 node bench/kette.js    the chains once quiet and once beside two busy loops
// With KETTE_CPU or KETTE_LAST (or both: the busy loops beside the quota) only the chains run,
// and the table shows the two columns side by side.
import { execFile, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';
import { dienstStarten } from '../sim/dienst/index.js';
import { druckerStarten } from '../sim/drucker/index.js';
import { uiServerStarten } from '../sim/ui-server.js';
import { lieferung } from '../tests/screens/hilfen/bestellungen.js';
import { CHROMIUM } from '../tests/screens/hilfen/browser.js';
import { programmPfad, sitzungStarten, wartenBis } from '../tests/e2e/hilfen/webdriver.js';
import { unbelastet } from '../tests/e2e/hilfen/station.js';
import { cpuQuoteAnlegen } from './hilfen/cpuquote.js';
import { ohrStarten } from './hilfen/ohr.js';
import { messen } from './hilfen/rendern.js';
import { baumCpu, baumPss, cpuMs, kinder, last, nachfahren, name, startMs } from './hilfen/prozesse.js';

const ausfuehren = promisify(execFile);
const LAEUFE = Number(process.env.KETTE_LAEUFE ?? 30);
const RENDER_LAEUFE = 300;
// KETTE_KURZ=1: idle spans of seconds instead of a minute, for trying the script itself out.
const LEERLAUF_MS = process.env.KETTE_KURZ ? 3000 : 30000;
const CPU_MS = process.env.KETTE_KURZ ? 5000 : 60000;
const CPU_ANTEIL = process.env.KETTE_CPU ? Number(process.env.KETTE_CPU.replace(',', '.')) : null;
const LASTSCHLEIFEN = Number(process.env.KETTE_LAST ?? 0);
// The siren each alarm rings with ends every round in 300 ms of silence; a longer silence is the
// alarm's end.
const STILLE_MS = 500;
const jetzt = () => performance.timeOrigin + performance.now();
const warten = (ms) => new Promise((r) => setTimeout(r, ms));

/** @type {Map<string, {spalten: Map<string, number[]>, chromium?: number, ziel: string, einheit: string}>} */
const ergebnisse = new Map();
let spalte = 'ganze Maschine';
function notieren(zeile, werte, ziel, einheit = 'ms') {
  const e = ergebnisse.get(zeile) ?? { spalten: new Map(), ziel, einheit };
  e.spalten.set(spalte, werte);
  ergebnisse.set(zeile, e);
}
function chromiumNotieren(zeile, wert) {
  ergebnisse.get(zeile).chromium = wert;
}
/** Lines printed under the table. */
const hinweise = [];

// The program as the sessions start it; while a CPU quota applies, its wrapper.
let programm = programmPfad;
/** @type {ReturnType<typeof cpuQuoteAnlegen> | null} */
let quote = null;
const starten = () => sitzungStarten({ programm });

/** Every process of the program must run in the quota, or the column would measure something else. */
function inDerQuote(sitzung) {
  if (!quote) return;
  const baum = nachfahren(sitzung.programmPid());
  const draussen = baum.filter((p) => !quote.enthaelt(p));
  if (draussen.length) throw new Error(`außerhalb der CPU-Quote: ${draussen.map((p) => `${p} ${name(p)}`).join(', ')}`);
  quote.prozesse = baum.map(name).join(', ');
}

/**
 * Waits until the program has finished what the last run left it (the pop-up's closing render,
 * the receipt): an order that reaches a restaurant's station finds it idle. On a tenth of a core
 * that work takes seconds and would otherwise be counted in the next run's chain.
 */
async function ruhigAbwarten(sitzung) {
  const ende = jetzt() + 30000;
  while ((await baumCpu(sitzung.programmPid(), 500)).prozent >= 2) {
    if (jetzt() > ende) {
      hinweise.push(`${spalte}: das Programm kam 30 s lang nicht zur Ruhe (≥ 2 % eines Kerns)`);
      return;
    }
  }
}

/**
 * A new order pushed to the idle station, once it rings and its pop-up shows. Staff take a moment
 * before they click, and an answer from elsewhere comes seconds later too: a second later, the
 * ringing station is in its steady state, not in its first paint.
 */
async function klingelnLassen(sitzung, dienst, ohr) {
  await ohr.stille(STILLE_MS);
  await ruhigAbwarten(sitzung);
  const ton = ohr.naechsterTon(jetzt());
  const b = dienst.bestellungSenden(neueBestellung());
  await ton;
  await sitzung.element('.popup.hinweisfenster');
  await warten(1000);
  return b;
}

/** Busy loops beside the program, as other work on the counter PC; ended by pid, also on exit. */
function lastschleifenStarten(anzahl) {
  const schleifen = Array.from({ length: anzahl }, () => spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));
  const beenden = () => schleifen.forEach((s) => s.exitCode === null && s.signalCode === null && s.kill('SIGTERM'));
  const abbruch = (signal) => process.exit(signal === 'SIGINT' ? 130 : 143);
  process.on('exit', beenden);
  process.on('SIGINT', abbruch);
  process.on('SIGTERM', abbruch);
  return async () => {
    process.off('exit', beenden);
    process.off('SIGINT', abbruch);
    process.off('SIGTERM', abbruch);
    beenden();
    await Promise.all(schleifen.map((s) => (s.exitCode !== null || s.signalCode !== null
      ? null : new Promise((r) => s.once('exit', r)))));
  };
}

// ---------- the test environment ----------

async function umgebungSicherstellen() {
  if (process.env.KELLVIO_TESTENV) return null;
  const { stdout } = await ausfuehren('scripts/testenv', ['start']);
  // The exports are shell-quoted (%q); bash itself undoes that.
  const { stdout: env } = await ausfuehren('bash', ['-c', 'eval "$1"; env -0', '_', stdout]);
  const namen = [...stdout.matchAll(/^export ([A-Z_]+)=/gm)].map((t) => t[1]);
  for (const eintrag of env.split('\0')) {
    const i = eintrag.indexOf('=');
    if (namen.includes(eintrag.slice(0, i))) process.env[eintrag.slice(0, i)] = eintrag.slice(i + 1);
  }
  return process.env.KELLVIO_TESTENV;
}

// ---------- the station in the real program ----------

/** Paired with the simulated Service (and the printer, if given), order list showing. */
async function koppeln(sitzung, dienst, drucker) {
  await unbelastet(sitzung);
  await sitzung.hostBefehl('geheimnis_schreiben', { name: 'geraeteschluessel', wert: dienst.geraetAnlegen('PC Kasse') });
  // The siren: no gaps within a round, so that the alarm's end is the first long silence.
  await sitzung.skript(`localStorage.setItem("kopplung", arguments[0]);
    localStorage.setItem("ton", JSON.stringify({ ton: "sirene" }));
    if (arguments[1]) localStorage.setItem("drucker", arguments[1]); return null;`,
  JSON.stringify({ apiUrl: dienst.url, restaurantName: 'Pizzeria Bella Napoli', geraetName: 'PC Kasse' }),
  drucker ? JSON.stringify(drucker) : null);
  await sitzung.oeffnen('kellvio://app/index.html');
  await sitzung.element('header.kopf .status-punkt.verbunden');
  // Stamps every click on the accept button with the page's own clock.
  await sitzung.skript(`document.addEventListener('click', (e) => {
    if (e.target.closest?.('.knopf-gruen')) window.benchKlick = performance.timeOrigin + performance.now();
  }, true); return null;`);
}

/** 100 orders the Service holds, none of them new (they raise no alarm). */
function hundertBestellungen() {
  const zustaende = ['ANGENOMMEN', 'UNTERWEGS', 'ABHOLBEREIT', 'ERLEDIGT', 'ERLEDIGT'];
  return Array.from({ length: 100 }, (_, i) => lieferung({ status: zustaende[i % zustaende.length],
    createdAt: new Date(Date.now() - i * 60000).toISOString() }));
}

/** The Service's list: the hundred and the given ones, so that every greeting carries the same. */
function listeSetzen(dienst, hundert, ...weitere) {
  dienst.bestellungen.clear();
  for (const b of [...hundert, ...weitere]) dienst.bestellungen.set(b.id, b);
}

const neueBestellung = () => lieferung({ createdAt: new Date().toISOString() });

// (d) process start → first heartbeat and → first paint of the pairing screen
async function startZeiten() {
  const herzschlag = [];
  const gemalt = [];
  for (let i = 0; i <= LAEUFE; i++) {
    const sitzung = await starten();
    try {
      if (i === 0) {
        await unbelastet(sitzung);  // later starts find an unpaired station
        continue;
      }
      const start = startMs(sitzung.programmPid());
      const [h, p] = await sitzung.warten(() => sitzung.skript(`
        const h = performance.getEntriesByName('kellvio:erstes-lebenszeichen')[0];
        const p = performance.getEntriesByName('first-contentful-paint')[0];
        return h && p && document.querySelector('.code-eingabe')
          ? [performance.timeOrigin + h.startTime, performance.timeOrigin + p.startTime] : null;`),
      { was: 'Herzschlag und Kopplungsbild' });
      herzschlag.push(h - start);
      gemalt.push(p - start);
    } finally {
      await sitzung.beenden();
    }
  }
  notieren('(d) Start → erster Herzschlag', herzschlag, '< 1000 ms');
  notieren('(d) Start → Kopplungsbild gemalt', gemalt, '–');
}

// Pairing screen with its caret (60 s CPU), then (e) full renders of 500 orders.
async function kopplungsbildUndRendern() {
  const sitzung = await starten();
  try {
    await sitzung.element('.code-eingabe');
    await warten(5000);  // start-up work done
    const cpu = await baumCpu(sitzung.programmPid(), CPU_MS);
    notieren('CPU 60 s Kopplungsbild (Cursor)', [cpu.prozent], '≤ Bestellliste', '%');
    ergebnisse.get('CPU 60 s Kopplungsbild (Cursor)').teile = cpu.teile;
    const e = await sitzung.skriptAsync(
      `const fertig = arguments[0]; (${messen})(${RENDER_LAEUFE}, 50).then(fertig, (f) => fertig({fehler: String(f)}));`);
    if (e.fehler) throw new Error(e.fehler);
    notieren('(e) Rendern 500 Bestellungen inkl. Stil+Layout', e.alle, '≤ 1,3 × Chromium');
    // Where the full render's time goes: the page's own script, or the engine's style and layout.
    notieren('(e) davon Skript, ohne Stil+Layout', e.skriptAlle, '–');
    notieren('(e) eine Bestellung geändert, 500 gehalten', e.eineAenderungAlle, 'nur was sich änderte');
  } finally {
    await sitzung.beenden();
  }
}

// Order list with 100 orders: with `leerlauf` PSS after 30 s and CPU over 60 s; then the chains
// (a), (b), (f) and (c), and (b) once more over CUPS when `cups` is given. The station stays
// paired for the restarts that follow.
async function bestellliste(dienst, drucker, ohr, hundert, { leerlauf = false, cups = null } = {}) {
  listeSetzen(dienst, hundert);
  const sitzung = await starten();
  try {
    await koppeln(sitzung, dienst, { address: drucker.adresse, name: 'Theke' });
    inDerQuote(sitzung);
    if (leerlauf) {
      await leerlaufMessen(sitzung);
      await klingelndMessen(sitzung, dienst, ohr);
    }

    notieren('(a) Push „bestellung“ → hörbar', await hoerbarReihe(sitzung, dienst, ohr),
      '< 25 ms Median, p95 < 50; Last p95 < 40; 0,1 Kern p95 < 100');

    const tcp = await annehmenReihe(sitzung, dienst, ohr,
      () => drucker.auftraege.length, async (ab) => (await drucker.warteAufAuftraege(ab + 1))[ab].zeit);
    notieren('(b) „Annehmen“ → Statusanfrage beim Dienst', tcp.anfrage, '0,1 Kern < 150 ms');
    notieren('(b) „Annehmen“ → Alarm still', tcp.still, '0,1 Kern < 150 ms');
    notieren('(b) „Annehmen“ → letztes Byte, TCP', tcp.byte, '< 100 ms; Last < 80; 0,1 Kern < 600');
    notieren('(f) Status „ANGENOMMEN“ vom Dienst → Alarm still', await vonAussenAngenommen(sitzung, dienst, ohr),
      '0,1 Kern < 150 ms');

    if (cups) {
      await koppeln(sitzung, dienst, { address: `win:${cups.name}`, name: cups.name });
      notieren('(b) „Annehmen“ → letztes Byte, CUPS', (await annehmenReihe(sitzung, dienst, ohr,
        () => cupsAuftraege(cups.ordner).length, async (ab) => {
          const datei = await wartenBis(async () => cupsAuftraege(cups.ordner)[ab], { was: 'den CUPS-Auftrag', schrittMs: 5 });
          return statSync(path.join(cups.ordner, datei)).mtimeMs;
        })).byte, '–');
    }

    notieren('(c) Dienst zurück → neu begrüßt', await wiederverbinden(sitzung, dienst, hundert), 'Last < 60 ms');
  } finally {
    await sitzung.beenden();
  }
}

async function leerlaufMessen(sitzung) {
  await warten(LEERLAUF_MS);
  const pss = baumPss(sitzung.programmPid());
  notieren('PSS 30 s Leerlauf, 100 Bestellungen', [pss.mib], '< 200 MiB und < Chromium', 'MiB');
  ergebnisse.get('PSS 30 s Leerlauf, 100 Bestellungen').teile = pss.teile;
  const cpu = await baumCpu(sitzung.programmPid(), CPU_MS);
  notieren('CPU 60 s Bestellliste', [cpu.prozent], '< 0,5 %', '%');
  ergebnisse.get('CPU 60 s Bestellliste').teile = cpu.teile;
  // The same once more, from 90 s after loading: about a minute after loading the web process
  // and the host do a one-off round of work (a few hundred ms, not repeated later), which the
  // first span catches and a day at the counter does not.
  notieren('CPU 60 s Bestellliste, ab 90 s', [(await baumCpu(sitzung.programmPid(), CPU_MS)).prozent], '< 0,5 %', '%');
}

// While an order rings, its pop-up pulses; without a GPU each colour step repaints the window,
// which is what a small PC's tenth of a core has to carry beside everything else.
async function klingelndMessen(sitzung, dienst, ohr) {
  const b = await klingelnLassen(sitzung, dienst, ohr);
  const cpu = await baumCpu(sitzung.programmPid(), CPU_MS / 6);
  notieren(ZEILE_KLINGELND, [cpu.prozent], '< 10 %', '%');
  ergebnisse.get(ZEILE_KLINGELND).teile = cpu.teile;
  dienst.statusAendern(b.id, 'ABGELEHNT');
  await ohneHinweisfenster(sitzung);
}
const ZEILE_KLINGELND = 'CPU 10 s, ein Pop-up klingelt';

// (a) push → first audible sample
async function hoerbarReihe(sitzung, dienst, ohr) {
  const zeiten = [];
  for (let i = 0; i < LAEUFE; i++) {
    await ohr.stille(STILLE_MS);
    await ruhigAbwarten(sitzung);
    const t0 = jetzt();
    const ton = ohr.naechsterTon(t0);
    const b = dienst.bestellungSenden(neueBestellung());
    zeiten.push((await ton) - t0);
    dienst.statusAendern(b.id, 'ABGELEHNT');
  }
  return zeiten;
}

const cupsAuftraege = (ordner) => readdirSync(ordner).filter((d) => /^auftrag-\d+\.bin$/.test(d))
  .sort((x, y) => Number(x.match(/\d+/)[0]) - Number(y.match(/\d+/)[0]));

/** A click that finds the element afresh when a render replaced it between finding and clicking. */
function klickenNeu(sitzung, css) {
  return sitzung.warten(async () => (await sitzung.klicken(css), true), { was: css });
}

/** Waits until the pop-up is gone, so that the next run starts from the plain list. */
function ohneHinweisfenster(sitzung) {
  return sitzung.warten(async () => (await sitzung.skript('return document.querySelector(".popup") == null')) || undefined,
    { was: 'das Ende des Hinweisfensters' });
}

/**
 * A new order rings, staff click "Annehmen": per run, click → the status request at the Service,
 * → the alarm's last sound, → the receipt's last byte.
 */
async function annehmenReihe(sitzung, dienst, ohr, anzahl, letztesByte) {
  const zeiten = { anfrage: [], still: [], byte: [] };
  for (let i = 0; i < LAEUFE; i++) {
    const b = await klingelnLassen(sitzung, dienst, ohr);  // ringing when the click comes
    await klickenNeu(sitzung, '.hinweis-kasten .schnellwahl button');
    const ab = anzahl();
    await sitzung.skript('window.benchKlick = null; return null;');
    let anfrage = 0;
    const horchen = (n) => (anfrage ||= n.typ === 'status' && n.orderId === b.id ? jetzt() : 0);
    dienst.on('nachricht', horchen);
    const still = ohr.verstummt(jetzt(), STILLE_MS);
    try {
      await klickenNeu(sitzung, '.hinweis-kasten .knopf-gruen');
      const ende = await letztesByte(ab);
      const leise = await still;
      const klick = await sitzung.skript('return window.benchKlick');
      if (!anfrage) throw new Error('keine Statusanfrage beim Dienst vor dem Druck');
      zeiten.anfrage.push(anfrage - klick);
      zeiten.still.push(leise - klick);
      zeiten.byte.push(ende - klick);
    } finally {
      dienst.off('nachricht', horchen);
    }
    await ohneHinweisfenster(sitzung);
  }
  return zeiten;
}

// (f) the order accepted elsewhere (the Service's status push) → the alarm's last sound
async function vonAussenAngenommen(sitzung, dienst, ohr) {
  const zeiten = [];
  for (let i = 0; i < LAEUFE; i++) {
    const b = await klingelnLassen(sitzung, dienst, ohr);
    const t0 = jetzt();
    const still = ohr.verstummt(t0, STILLE_MS);
    dienst.statusAendern(b.id, 'ANGENOMMEN');
    zeiten.push((await still) - t0);
  }
  return zeiten;
}

// The page's own clock at the first render that shows order `id`, from an observer set before
// it came. Resolves false when the order is already there (too late to see it arrive).
const BEGRUESSUNG_BEOBACHTEN = `const [id, fertig] = arguments;
  import(new URL('station/zustand.js', location.href).href).then(({ stationsZustand }) => {
    if (stationsZustand.bestellungen.has(id)) return fertig(false);
    window.benchBegruesst = new Promise((begruesst) => {
      const beobachter = new MutationObserver(() => {
        if (!stationsZustand.bestellungen.has(id)) return;
        beobachter.disconnect();
        begruesst(performance.timeOrigin + performance.now());
      });
      beobachter.observe(document.getElementById('app'), { childList: true, subtree: true });
    });
    return fertig(true);
  }, (f) => fertig(String(f)));`;

async function begruessungBeobachten(sitzung, id) {
  const ergebnis = await sitzung.skriptAsync(BEGRUESSUNG_BEOBACHTEN, id);
  if (typeof ergebnis === 'string') throw new Error(`Beobachter: ${ergebnis}`);
  return ergebnis;
}

// One request that waits in the page: polling would take the page's CPU while it is measured.
const begruessungAbwarten = (sitzung) =>
  sitzung.skriptAsync('const fertig = arguments[0]; window.benchBegruesst.then(fertig);');

// (c) the Service back after a drop → greeted again, from the first connect attempt on
async function wiederverbinden(sitzung, dienst, hundert) {
  let versuch = 0;
  const erster = () => (versuch ||= jetzt());
  dienst.http.on('connection', erster);
  const zeiten = [];
  try {
    for (let i = 0; i < LAEUFE; i++) {
      await ruhigAbwarten(sitzung);
      const b = lieferung({ status: 'ANGENOMMEN', createdAt: new Date().toISOString() });
      await begruessungBeobachten(sitzung, b.id);
      const ab = dienst.verbindungsZaehler;
      dienst.abbrechen();
      await dienst.warteAufTrennung();
      listeSetzen(dienst, hundert, b);
      versuch = 0;
      await dienst.warteAufVerbindung({ ab, zeit: 60000 });
      zeiten.push((await begruessungAbwarten(sitzung)) - versuch);
    }
  } finally {
    dienst.http.off('connection', erster);
  }
  return zeiten;
}

/**
 * Restarts of the paired station with a new order waiting at the Service: (g) start → connected,
 * → greeted (the first render showing the waiting order), greeting → its alarm audible. Then in
 * the same program (h): its web process killed → the new page greeted by the Service, and a push
 * sent right then → audible. The page's end is seen only from outside: WebDriver loses the page.
 */
async function neustarts(dienst, ohr, hundert) {
  const z = { verbunden: [], begruesst: [], cpu: [], alarm: [], zurueck: [], danach: [] };
  let verpasst = 0;
  let hallo = 0;
  const begruessung = () => (hallo = jetzt());
  dienst.on('verbindung', begruessung);
  try {
    for (let i = 0; i < LAEUFE; i++) {
      await ohr.stille(STILLE_MS);
      const wartend = neueBestellung();
      listeSetzen(dienst, hundert, wartend);
      const ab = dienst.verbindungsZaehler;
      const ton = ohr.naechsterTon(jetzt(), 60000);
      const sitzung = await starten();
      try {
        const pid = sitzung.programmPid();
        const start = startMs(pid);
        if (await begruessungBeobachten(sitzung, wartend.id)) {
          z.begruesst.push((await begruessungAbwarten(sitzung)) - start);
          // What the start costs, whatever the share of a core it gets: host, web and network
          // process together, read as the greeting is seen.
          z.cpu.push(nachfahren(pid).reduce((summe, p) => summe + cpuMs(p), 0));
        } else verpasst++;
        await dienst.warteAufVerbindung({ ab, zeit: 60000 });
        z.verbunden.push(hallo - start);
        z.alarm.push((await ton) - hallo);
        inDerQuote(sitzung);
        dienst.statusAendern(wartend.id, 'ABGELEHNT');
        await ohr.stille(STILLE_MS);
        await ruhigAbwarten(sitzung);

        const web = kinder(pid).find((p) => name(p).startsWith('WebKitWebProces'));
        if (!web) throw new Error('kein Web-Prozess unter dem Programm');
        let push = null;
        dienst.once('verbindung', () => {
          push = { t0: jetzt(), b: neueBestellung() };
          push.ton = ohr.naechsterTon(push.t0, 60000);
          dienst.bestellungSenden(push.b);
        });
        const zurueckAb = dienst.verbindungsZaehler;
        const tot = jetzt();
        process.kill(web, 'SIGKILL');
        await dienst.warteAufVerbindung({ ab: zurueckAb, zeit: 60000 });
        z.zurueck.push(hallo - tot);
        z.danach.push((await push.ton) - push.t0);
        dienst.statusAendern(push.b.id, 'ABGELEHNT');
        await ohr.stille(STILLE_MS);
      } finally {
        await sitzung.beenden();
      }
    }
  } finally {
    dienst.off('verbindung', begruessung);
  }
  notieren('(g) Neustart → beim Dienst verbunden', z.verbunden, '–');
  notieren('(g) Neustart → verbunden und begrüßt', z.begruesst, '0,1 Kern < 2,5 s');
  notieren('(g) CPU-Zeit bis begrüßt', z.cpu, '–');
  if (verpasst) hinweise.push(`${spalte}: (g) ${verpasst}× war die Begrüßung schon da, bevor der Beobachter stand`);
  notieren('(g) Begrüßung → Alarm für wartende neue Bestellung', z.alarm, '–');
  notieren('(h) Web-Prozess beendet → neue Seite vom Dienst begrüßt', z.zurueck, '–');
  notieren('(h) Push gleich danach → hörbar', z.danach, '0,1 Kern p95 < 100 ms');
}

/** The chains of the order list and the restarts, in one column of the table. */
async function ketten(dienst, drucker, hundert, optionen = {}) {
  const ohr = ohrStarten();
  try {
    await bestellliste(dienst, drucker, ohr, hundert, optionen);
    await neustarts(dienst, ohr, hundert);
  } finally {
    ohr.beenden();
  }
}

/** Local storage and keyring left as the run found them. */
async function aufraeumen() {
  const sitzung = await sitzungStarten();
  try {
    await unbelastet(sitzung);
  } finally {
    await sitzung.beenden();
  }
}

async function cupsWarteschlange() {
  const name = `kellvio-kette-${process.pid}`;
  const ordner = mkdtempSync(path.join(tmpdir(), 'kellvio-kette-'));
  chmodSync(ordner, 0o755);
  await ausfuehren('lpadmin', ['-p', name, '-E', '-v', `kellvio-test:${ordner}`]);
  return {
    name, ordner,
    async entfernen() {
      await ausfuehren('lpadmin', ['-x', name]).catch(() => {});
      rmSync(ordner, { recursive: true, force: true });
    },
  };
}

// ---------- the same Web UI in a Chromium app window ----------

async function chromiumVergleich(dienst) {
  const ui = await uiServerStarten();
  const profil = mkdtempSync(path.join(tmpdir(), 'kellvio-kette-chromium-'));
  const url = `${ui.url}/index.html?dienst=${encodeURIComponent(dienst.url)}`;
  const kind = spawn(CHROMIUM, [`--app=${url}`, `--user-data-dir=${profil}`, '--window-size=1280,900',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-quic', '--no-default-browser-check', '--password-store=basic', '--remote-debugging-port=0',
    ...(process.getuid() === 0 ? ['--no-sandbox'] : [])], { stdio: 'ignore' });
  let browser;
  try {
    const port = await wartenBis(async () => readFileSync(path.join(profil, 'DevToolsActivePort'), 'utf8').split('\n')[0],
      { was: 'Chromiums DevTools-Port' });
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
    const seite = await wartenBis(async () => browser.contexts()[0]?.pages()[0], { was: 'das App-Fenster' });
    await seite.locator('.code-eingabe').waitFor();
    await seite.evaluate(([k, s]) => {
      localStorage.setItem('kopplung', k);
      localStorage.setItem('geheim:geraeteschluessel', s);
    }, [JSON.stringify({ apiUrl: dienst.url, restaurantName: 'Pizzeria Bella Napoli', geraetName: 'PC Kasse' }),
      dienst.geraetAnlegen('PC Chromium')]);
    await seite.reload();
    await seite.locator('.status-punkt.verbunden').waitFor();
    await warten(LEERLAUF_MS);
    const pss = baumPss(kind.pid);
    chromiumNotieren('PSS 30 s Leerlauf, 100 Bestellungen', pss.mib);
    ergebnisse.get('PSS 30 s Leerlauf, 100 Bestellungen').chromiumTeile = pss.teile;
    chromiumNotieren('CPU 60 s Bestellliste', (await baumCpu(kind.pid, CPU_MS)).prozent);
    chromiumNotieren('CPU 60 s Bestellliste, ab 90 s', (await baumCpu(kind.pid, CPU_MS)).prozent);
    const e = await seite.evaluate(`(${messen})(${RENDER_LAEUFE}, 50)`);
    chromiumNotieren('(e) Rendern 500 Bestellungen inkl. Stil+Layout', median(e.alle));
    chromiumNotieren('(e) davon Skript, ohne Stil+Layout', median(e.skriptAlle));
    chromiumNotieren('(e) eine Bestellung geändert, 500 gehalten', median(e.eineAenderungAlle));
  } finally {
    await browser?.close().catch(() => {});
    // Chromium's helpers may still write into the profile after the browser is gone: wait for
    // every process of its tree before the profile goes.
    const baum = nachfahren(kind.pid);
    kind.kill('SIGTERM');
    await wartenBis(async () => baum.every((p) => !existsSync(`/proc/${p}`)) || undefined,
      { was: 'das Ende aller Chromium-Prozesse' }).catch((fehler) => hinweise.push(fehler.message));
    try {
      rmSync(profil, { recursive: true, force: true, maxRetries: 10 });
    } catch (fehler) {
      // A leftover folder in /tmp is not worth the figures of the whole run.
      hinweise.push(`Chromium-Profil nicht entfernt: ${fehler.message}`);
    }
    await ui.close();
  }
}

// ---------- the table ----------

function rang(werte, anteil) {
  const x = [...werte].sort((p, q) => p - q);
  return x[Math.min(x.length - 1, Math.ceil(anteil * x.length) - 1)];
}
const median = (werte) => rang(werte, 0.5);

function tabelle() {
  const alle = [...ergebnisse.values()];
  const spalten = [...new Set(alle.flatMap((e) => [...e.spalten.keys()]))];
  const mitChromium = alle.some((e) => e.chromium != null);
  const zeilen = [['Messung', ...spalten.flatMap((s) => ['n', `Median ${s}`, 'p95']),
    ...(mitChromium ? ['Chromium', 'kellvio/Chromium'] : []), 'Ziel']];
  for (const [name, e] of ergebnisse) {
    const zahl = (w) => (w == null ? '–' : `${w.toFixed(e.einheit === '%' ? 2 : 1)} ${e.einheit}`);
    const felder = spalten.flatMap((s) => {
      const werte = e.spalten.get(s) ?? [];
      return [String(werte.length), zahl(median(werte)), werte.length > 1 ? zahl(rang(werte, 0.95)) : '–'];
    });
    const m = median(e.spalten.values().next().value);
    zeilen.push([name, ...felder,
      ...(mitChromium ? [zahl(e.chromium), e.chromium ? (m / e.chromium).toFixed(2) : '–'] : []), e.ziel]);
  }
  const breiten = zeilen[0].map((_, s) => Math.max(...zeilen.map((z) => z[s].length)));
  const text = zeilen.map((z) => z.map((f, s) => f.padEnd(breiten[s])).join(' | ').trimEnd());
  text.splice(1, 0, breiten.map((b) => '-'.repeat(b)).join('-|-'));
  return text.join('\n');
}

function teileText(teile, stellen = 0) {
  return Object.entries(teile).sort((x, y) => y[1] - x[1]).map(([n, m]) => `${n} ${m.toFixed(stellen)}`).join(', ');
}

// ---------- the run ----------

if (!existsSync(programmPfad)) {
  console.error(`${programmPfad} fehlt – erst bauen (scripts/test host oder e2e).`);
  process.exit(2);
}
const eingeschraenkt = CPU_ANTEIL != null || LASTSCHLEIFEN > 0;
const eigeneUmgebung = await umgebungSicherstellen();
const lastVorher = last();
const dienst = await dienstStarten({ seed: 7 });
const drucker = await druckerStarten();
const cups = eingeschraenkt ? null : await cupsWarteschlange();
let lastBeenden = null;
let drosselung = null;
try {
  const hundert = hundertBestellungen();
  if (!eingeschraenkt) {
    await startZeiten();
    await kopplungsbildUndRendern();
    await ketten(dienst, drucker, hundert, { leerlauf: true, cups });
    // Chromium gets the same 100 orders kellvio idled with, not the ones the chains added.
    listeSetzen(dienst, hundert);
    await chromiumVergleich(dienst);
  } else {
    await ketten(dienst, drucker, hundert);
    spalte = [CPU_ANTEIL != null && `${String(CPU_ANTEIL).replace('.', ',')} Kern`,
      LASTSCHLEIFEN > 0 && `${LASTSCHLEIFEN} Lastschleifen`].filter(Boolean).join(' + ');
    if (LASTSCHLEIFEN > 0) lastBeenden = lastschleifenStarten(LASTSCHLEIFEN);
    if (CPU_ANTEIL != null) {
      quote = cpuQuoteAnlegen(CPU_ANTEIL, programmPfad);
      programm = quote.programm;
    }
    await ketten(dienst, drucker, hundert);
  }
} finally {
  await lastBeenden?.();
  if (quote) {
    drosselung = quote.drosselung();
    programm = programmPfad;
    quote.entfernen();
  }
  await aufraeumen().catch((fehler) => console.error(`Aufräumen der Station: ${fehler.message}`));
  await cups?.entfernen();
  await drucker.close();
  await dienst.close();
  if (eigeneUmgebung) await ausfuehren('scripts/testenv', ['stop', eigeneUmgebung]);
}
console.log(tabelle());
for (const hinweis of hinweise) console.log(hinweis);
const pss = ergebnisse.get('PSS 30 s Leerlauf, 100 Bestellungen');
if (pss) {
  console.log(`PSS kellvio: ${teileText(pss.teile)} MiB; Chromium: ${teileText(pss.chromiumTeile ?? {})} MiB`);
  for (const zeile of ['CPU 60 s Bestellliste', 'CPU 60 s Kopplungsbild (Cursor)', ZEILE_KLINGELND]) {
    console.log(`${zeile}, kellvio je Prozess: ${teileText(ergebnisse.get(zeile).teile, 2)} %`);
  }
}
if (quote) {
  console.log(`CPU-Quote: ${quote.text}; darin ${quote.prozesse}; gedrosselt in ${drosselung.gedrosselt} von `
    + `${drosselung.perioden} Perioden, zusammen ${(drosselung.ms / 1000).toFixed(1)} s`);
}
console.log(`Last (1/5/15 min): am Anfang ${lastVorher}, am Ende ${last()}; ${LAEUFE} Läufe je Kette`);
