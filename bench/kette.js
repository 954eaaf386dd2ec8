// The chains a restaurant notices, end to end, in the real program, and beside them the same Web
// UI in a Chromium app window (browser-only mode) against the same simulators. Figures only,
// never pass/fail:
//   node bench/kette.js            (starts its own test environment unless KELLVIO_TESTENV is set)
//   KETTE_LAEUFE=5 KETTE_KURZ=1 node bench/kette.js   fewer runs, short idle spans, for trying it out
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
import { ohrStarten } from './hilfen/ohr.js';
import { messen } from './hilfen/rendern.js';
import { baumCpu, baumPss, last, startMs } from './hilfen/prozesse.js';

const ausfuehren = promisify(execFile);
const LAEUFE = Number(process.env.KETTE_LAEUFE ?? 30);
const RENDER_LAEUFE = 300;
// KETTE_KURZ=1: idle spans of seconds instead of a minute, for trying the script itself out.
const LEERLAUF_MS = process.env.KETTE_KURZ ? 3000 : 30000;
const CPU_MS = process.env.KETTE_KURZ ? 5000 : 60000;
const jetzt = () => performance.timeOrigin + performance.now();
const warten = (ms) => new Promise((r) => setTimeout(r, ms));

/** @type {Map<string, {werte: number[], chromium?: number, ziel: string, einheit: string}>} */
const ergebnisse = new Map();
function notieren(zeile, werte, ziel, einheit = 'ms') {
  ergebnisse.set(zeile, { ...ergebnisse.get(zeile), werte, ziel, einheit });
}
function chromiumNotieren(zeile, wert) {
  ergebnisse.get(zeile).chromium = wert;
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
  await sitzung.skript(`localStorage.setItem("kopplung", arguments[0]);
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

// (d) process start → first heartbeat and → first paint of the pairing screen
async function startZeiten() {
  const herzschlag = [];
  const gemalt = [];
  for (let i = 0; i <= LAEUFE; i++) {
    const sitzung = await sitzungStarten();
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
  const sitzung = await sitzungStarten();
  try {
    await sitzung.element('.code-eingabe');
    await warten(5000);  // start-up work done
    const cpu = await baumCpu(sitzung.programmPid(), CPU_MS);
    notieren('CPU 60 s Kopplungsbild (Cursor)', [cpu.prozent], '≤ Bestellliste', '%');
    ergebnisse.get('CPU 60 s Kopplungsbild (Cursor)').teile = cpu.teile;
    const e = await sitzung.skriptAsync(
      `const fertig = arguments[0]; (${messen})(${RENDER_LAEUFE}, 50).then(fertig, (f) => fertig({fehler: String(f)}));`);
    if (e.fehler) throw new Error(e.fehler);
    notieren('(e) Rendern 500 Bestellungen inkl. Stil+Layout', e.alle, '< 8 ms Median');
  } finally {
    await sitzung.beenden();
  }
}

// Order list with 100 orders: PSS after 30 s, CPU over 60 s; then the chains (a)–(c).
async function bestelllisteUndKetten(dienst, drucker, cups) {
  const sitzung = await sitzungStarten();
  const ohr = ohrStarten();
  try {
    await koppeln(sitzung, dienst, { address: drucker.adresse, name: 'Theke' });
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

    // (a) push → first audible sample
    const hoerbar = [];
    for (let i = 0; i < LAEUFE; i++) {
      await ohr.stille(300);
      const t0 = jetzt();
      const ton = ohr.naechsterTon(t0);
      const b = dienst.bestellungSenden(lieferung({ createdAt: new Date().toISOString() }));
      hoerbar.push((await ton) - t0);
      dienst.statusAendern(b.id, 'ABGELEHNT');
    }
    notieren('(a) Push „bestellung“ → hörbar', hoerbar, '< 25 ms Median, < 50 ms p95');

    // (b) "Annehmen" → last byte of the counter receipt
    notieren('(b) „Annehmen“ → letztes Byte, TCP', await annehmenReihe(sitzung, dienst, ohr,
      () => drucker.auftraege.length, async (ab) => (await drucker.warteAufAuftraege(ab + 1))[ab].zeit),
    '< 100 ms Median');
    await koppeln(sitzung, dienst, { address: `win:${cups.name}`, name: cups.name });
    notieren('(b) „Annehmen“ → letztes Byte, CUPS', await annehmenReihe(sitzung, dienst, ohr,
      () => cupsAuftraege(cups.ordner).length, async (ab) => {
        const datei = await wartenBis(async () => cupsAuftraege(cups.ordner)[ab], { was: 'den CUPS-Auftrag', schrittMs: 5 });
        return statSync(path.join(cups.ordner, datei)).mtimeMs;
      }), '–');

    // (c) the Service back after a drop → greeted again, from the first connect attempt on
    let versuch = 0;
    dienst.http.on('connection', () => (versuch = versuch || jetzt()));
    const wieder = [];
    for (let i = 0; i < LAEUFE; i++) {
      const b = lieferung({ status: 'ANGENOMMEN', createdAt: new Date().toISOString() });
      await sitzung.skript(`const id = arguments[0];
        window.benchBegruesst = null;
        import(new URL('station/zustand.js', location.href).href).then(({ stationsZustand }) => {
          const beobachter = new MutationObserver(() => {
            if (!stationsZustand.bestellungen.has(id)) return;
            window.benchBegruesst = performance.timeOrigin + performance.now();
            beobachter.disconnect();
          });
          beobachter.observe(document.getElementById('app'), { childList: true, subtree: true });
          window.benchBeobachtet = id;
        }); return null;`, b.id);
      await sitzung.warten(() => sitzung.skript('return window.benchBeobachtet === arguments[0]', b.id), { was: 'den Beobachter' });
      const ab = dienst.verbindungsZaehler;
      dienst.abbrechen();
      await dienst.warteAufTrennung();
      dienst.bestellungen.set(b.id, b);
      versuch = 0;
      await dienst.warteAufVerbindung({ ab, zeit: 60000 });
      const begruesst = await sitzung.warten(() => sitzung.skript('return window.benchBegruesst'), { was: 'die Begrüßung', schrittMs: 20 });
      wieder.push(begruesst - versuch);
    }
    notieren('(c) Dienst zurück → neu begrüßt', wieder, '–');
  } finally {
    ohr.beenden();
    await unbelastet(sitzung).catch(() => {});
    await sitzung.beenden();
  }
}

const cupsAuftraege = (ordner) => readdirSync(ordner).filter((d) => /^auftrag-\d+\.bin$/.test(d))
  .sort((x, y) => Number(x.match(/\d+/)[0]) - Number(y.match(/\d+/)[0]));

/** A click that finds the element afresh when a render replaced it between finding and clicking. */
function klickenNeu(sitzung, css) {
  return sitzung.warten(async () => (await sitzung.klicken(css), true), { was: css });
}

/** New order rings, staff click "Annehmen": click → last byte, per run. */
async function annehmenReihe(sitzung, dienst, ohr, anzahl, letztesByte) {
  const zeiten = [];
  for (let i = 0; i < LAEUFE; i++) {
    await ohr.stille(300);
    dienst.bestellungSenden(lieferung({ createdAt: new Date().toISOString() }));
    await klickenNeu(sitzung, '.hinweis-kasten .schnellwahl button');
    const ab = anzahl();
    await sitzung.skript('window.benchKlick = null; return null;');
    await klickenNeu(sitzung, '.hinweis-kasten .knopf-gruen');
    const ende = await letztesByte(ab);
    const klick = await sitzung.skript('return window.benchKlick');
    zeiten.push(ende - klick);
    await sitzung.warten(async () => (await sitzung.skript('return document.querySelector(".popup") == null')) || undefined,
      { was: 'das Ende des Hinweisfensters' });
  }
  return zeiten;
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
  } finally {
    await browser?.close().catch(() => {});
    kind.kill('SIGTERM');
    await new Promise((r) => (kind.exitCode !== null ? r() : kind.once('exit', r)));
    rmSync(profil, { recursive: true, force: true });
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
  const zeilen = [['Messung', 'n', 'Median', 'p95', 'Chromium', 'kellvio/Chromium', 'Ziel']];
  for (const [name, e] of ergebnisse) {
    const zahl = (w) => (w == null ? '–' : `${w.toFixed(e.einheit === '%' ? 2 : 1)} ${e.einheit}`);
    const m = median(e.werte);
    zeilen.push([name, String(e.werte.length), zahl(m), e.werte.length > 1 ? zahl(rang(e.werte, 0.95)) : '–',
      zahl(e.chromium), e.chromium ? (m / e.chromium).toFixed(2) : '–', e.ziel]);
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
const eigeneUmgebung = await umgebungSicherstellen();
const lastVorher = last();
const dienst = await dienstStarten({ seed: 7 });
const drucker = await druckerStarten();
const cups = await cupsWarteschlange();
try {
  const hundert = hundertBestellungen();
  for (const b of hundert) dienst.bestellungen.set(b.id, b);
  await startZeiten();
  await kopplungsbildUndRendern();
  await bestelllisteUndKetten(dienst, drucker, cups);
  // Chromium gets the same 100 orders kellvio idled with, not the ones the chains added.
  dienst.bestellungen.clear();
  for (const b of hundert) dienst.bestellungen.set(b.id, b);
  await chromiumVergleich(dienst);
} finally {
  await cups.entfernen();
  await drucker.close();
  await dienst.close();
  if (eigeneUmgebung) await ausfuehren('scripts/testenv', ['stop', eigeneUmgebung]);
}
console.log(tabelle());
const pss = ergebnisse.get('PSS 30 s Leerlauf, 100 Bestellungen');
console.log(`PSS kellvio: ${teileText(pss.teile)} MiB; Chromium: ${teileText(pss.chromiumTeile ?? {})} MiB`);
for (const zeile of ['CPU 60 s Bestellliste', 'CPU 60 s Kopplungsbild (Cursor)']) {
  console.log(`${zeile}, kellvio je Prozess: ${teileText(ergebnisse.get(zeile).teile, 2)} %`);
}
console.log(`Last (1/5/15 min): am Anfang ${lastVorher}, am Ende ${last()}; ${LAEUFE} Läufe je Kette`);
