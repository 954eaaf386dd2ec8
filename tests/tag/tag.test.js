// A busy day, compressed: the real program in the test environment takes a seeded stream of
// orders from the simulated Service, staff handle each through the real screens over WebDriver,
// and faults are injected between them (dropped and closed connections, silence, refused
// requests, printer faults, a paused CUPS queue, the sound server killed, a restart, a SIGKILL of
// the host and of the web process). A fault counts once the station met it and answered as it
// should (a warning bar, a waiting booking, a reconnect); one never met fails the day. At the end
// the invariants are checked and printed as a table (· marks rows that only inform); any
// violation fails the run and names the orders involved. A shorter day follows on the
// sanitizer build (build-asan) and counts its reports. KELLVIO_SEED replays a day;
// KELLVIO_TAG_LANG=1 runs the long day alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdtempSync, writeFileSync, mkdirSync, readFileSync, readdirSync, existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { sitzungStarten, wartenBis } from '../e2e/hilfen/webdriver.js';
import { unbelastet } from '../e2e/hilfen/station.js';
import { dienstStarten } from '../../sim/dienst/index.js';
import { druckerStarten, dokumentLesen } from '../../sim/drucker/index.js';
import { kassenSimulatorStarten } from '../../sim/kasse/index.js';
import { zufallsquelle } from '../../sim/zufall.js';
import { lieferung, abholung } from '../screens/hilfen/bestellungen.js';
import { pss, privat, offeneDateien, webprozess, netzprozess, tonMithoeren, laeuft } from './hilfen/messen.js';

const ausfuehren = promisify(execFile);
const SAAT = Number(process.env.KELLVIO_SEED ?? 1812);
const LANG = process.env.KELLVIO_TAG_LANG === '1';
const KOPIEN = 2;
const NEUSTARTS = new Set(['neustart', 'sigkill', 'webprozess']);
const TEXT_ABGELEHNT = 'Der Dienst ist gerade beschäftigt.';
const artefakte = process.env.KELLVIO_ARTEFAKTE ?? path.resolve('tests/artefakte');

const buildOrdner = process.env.KELLVIO_BUILD ?? path.resolve('build');
const asanOrdner = process.env.KELLVIO_BUILD_ASAN ?? path.join(path.dirname(buildOrdner), 'build-asan');

// The days: each fault at least once in the default one; the long day repeats them by the
// hundred; the short day on the sanitizer build counts every sanitizer report.
const TAGE = {
  normal: { titel: 'ein Tag im Betrieb', bestellungen: 36, programm: path.join(buildOrdner, 'kellvio'), frist: 840_000,
    pause: [800, 3000], umschlagen: 6,
    fehler: { abbruch: 1, schliessen4001: 1, schliessen4002: 1, stille: 1, ablehnung: 1, keineAntwort: 1,
      papier: 1, deckel: 1, offline: 1, haengt: 1, cupsPause: 1, kasseAus: 1, kasse500: 1, kasse401: 1, tonserver: 1, neustart: 1, sigkill: 1, webprozess: 1 } },
  // Quicker staff than the short days, so that two thousand orders fit into an afternoon.
  lang: { titel: 'ein langer Tag im Betrieb', bestellungen: 2000, programm: path.join(buildOrdner, 'kellvio'), frist: 12 * 3600_000,
    pause: [300, 1200], umschlagen: 150,
    fehler: { abbruch: 40, schliessen4001: 20, schliessen4002: 20, stille: 20, ablehnung: 15, keineAntwort: 5,
      papier: 8, deckel: 4, offline: 4, haengt: 4, cupsPause: 5, kasseAus: 4, kasse500: 4, kasse401: 2, tonserver: 3,
      neustart: 3, sigkill: 2, webprozess: 1 } },
  asan: { titel: 'ein kurzer Tag auf dem ASan-Build', bestellungen: 12, programm: path.join(asanOrdner, 'kellvio'), frist: 600_000,
    pause: [800, 3000],
    sanitizer: true,
    fehler: { abbruch: 1, schliessen4002: 1, papier: 1, haengt: 1, cupsPause: 1, kasse500: 1, tonserver: 1, neustart: 1, webprozess: 1 } },
};
const KASSENCODE = '482915';

/**
 * Runs `aufruf` (the source of a function of the module and the arguments) on one module of the
 * page, as the page's own code would: { ok: true, wert } or { ok: false, fehler }.
 */
function imModul(sitzung, modul, aufruf, ...argumente) {
  return sitzung.skriptAsync(
    `const fertig = arguments[arguments.length - 1];
     import('kellvio://app/' + arguments[0])
       .then((m) => (${aufruf})(m, ...arguments[1]))
       .then((wert) => fertig({ ok: true, wert: wert ?? null }), (e) => fertig({ ok: false, fehler: String(e && e.message) }));`,
    modul, argumente);
}

/** Calls one operation of the register link in the page, as the settings screen does. */
const kasse = (sitzung, operation, ...argumente) =>
  imModul(sitzung, 'kasse/index.js', `(m, ...a) => m[${JSON.stringify(operation)}](...a)`, ...argumente);

const protokoll = [];
function log(text) {
  const zeile = `${new Date().toISOString()} ${text}`;
  protokoll.push(zeile);
  console.log(zeile);
}

async function cups(...befehl) {
  await ausfuehren(befehl[0], befehl.slice(1));
}

/** The order number a document (or the part of it that arrived) is for, or null. */
function nummerIn(bytes) {
  for (const teil of dokumentLesen(bytes)) {
    const nummer = teil.art === 'zeile' && /#(\d+)/.exec(teil.text)?.[1];
    if (nummer) return nummer;
  }
  return null;
}

/** Counter receipts and kitchen tickets per order number, read back from what the printers received. */
function belegeZaehlen(drucker) {
  const proNummer = new Map();
  for (const auftrag of drucker.auftraege) {
    let nummer = null;
    for (const teil of dokumentLesen(auftrag.bytes)) {
      if (teil.art === 'zeile' && nummer === null) nummer = /#(\d+)/.exec(teil.text)?.[1] ?? null;
      if (teil.art === 'schnitt') {
        if (nummer !== null) proNummer.set(nummer, (proNummer.get(nummer) ?? 0) + 1);
        nummer = null;
      }
    }
  }
  return proNummer;
}

/**
 * A trusted click on the first displayed match. The view is rebuilt on every render, so a found
 * element can go stale before the click lands: find and click again until one click arrives.
 */
async function klicken(sitzung, wert, using = 'css selector') {
  await sitzung.warten(async () => {
    const e = await sitzung.rufen('POST', '/element', { using, value: wert });
    // The click scrolls the element into view itself; one it cannot reach fails and is tried again.
    await sitzung.rufen('POST', `/element/${Object.values(e)[0]}/click`, {});
    return true;
  }, { was: `einen Klick auf ${wert}`, grenzeMs: 30000 });
}

class Tag {
  constructor(t, art) {
    this.t = t;
    this.art = art;
    this.z = zufallsquelle(SAAT);
    /** number → {id, gepusht, gezeigt, erledigtAm, aktion, widersprueche, angenommen, fertig, thekeZugabe, buchungZugabe} */
    this.bestellungen = new Map();
    this.fehlerZaehler = {};
    /** Faults the station met and answered as it should, per kind; and those it did not. */
    this.getroffen = {};
    this.nichtBeantwortet = [];
    /** What a kill caught in flight, settled at the next restart: [{theke: number|null, buchung: id|null}]. */
    this.imFlug = [];
    /** Restarts of the program or its page so far: a mark is settled at the first one after its own. */
    this.neustarts = 0;
    /** After a printer or register fault the next order is accepted, so that the station meets it. */
    this.annehmenErzwingen = false;
    /** Steps that heal an injected fault once the station has met it, run after the order. */
    this.heilen = [];
    this.absturz = [];
    this.kills = 0;
    /** Staff steps the screens did not let through. */
    this.bedienFehler = [];
    /** Request ids the Service refused on purpose. */
    this.abgelehnt = new Set();
    /** Orders that fell silent after the sound server was replaced. */
    this.tonserverStumm = [];
    /** Memory and open files at every roll-over from the warm-up on (see probeNehmen). */
    this.proben = [];
  }

  async aufbauen() {
    this.dienst = await dienstStarten({ seed: SAAT });
    this.theke = await druckerStarten();
    this.kueche = await druckerStarten();
    this.tresilo = await kassenSimulatorStarten({ code: KASSENCODE });
    this.ablage = mkdtempSync(path.join(os.tmpdir(), 'kellvio-tag-'));
    this.queue = `kueche_${process.pid}`;
    await cups('lpadmin', '-p', this.queue, '-E', '-v', `kellvio-test://127.0.0.1:${this.kueche.port}${this.ablage}`);
    // Every document the printers take, in the log: a doubled or missing one can be traced.
    for (const [name, drucker] of [['Theke', this.theke], ['Küche', this.kueche]]) {
      drucker.on('auftrag', (a) => {
        const nummern = dokumentLesen(a.bytes).filter((t) => t.art === 'zeile').map((t) => /#(\d+)/.exec(t.text)?.[1]).filter(Boolean);
        log(`${name} erhielt #${nummern[0] ?? '?'}${a.abgebrochen ? ' (abgebrochen)' : ''}`);
      });
    }
    this.ton = tonMithoeren();
    this.dienst.einstellungenSenden({ copies: KOPIEN });
    await this.starten();
    await unbelastet(this.sitzung);
    await this.sitzung.skript(`localStorage.setItem('drucker', arguments[0]); localStorage.setItem('kuechendrucker', arguments[1]); return null;`,
      JSON.stringify({ address: this.theke.adresse, name: 'Theke' }), JSON.stringify({ address: `win:${this.queue}`, name: 'Küche' }));
    await this.sitzung.oeffnen(`kellvio://app/index.html?dienst=${encodeURIComponent(this.dienst.url)}`);
    await this.sitzung.tippen('.code-eingabe', this.dienst.codeAusgeben());
    await klicken(this.sitzung, '.box button.knopf-primaer');
    await this.verbunden();
    const gepaart = await kasse(this.sitzung, 'kassePaaren', this.tresilo.adresse, KASSENCODE, 'PC Kasse');
    assert.deepEqual(gepaart, { ok: true, wert: null }, 'the register pairs');
  }

  async starten() {
    // Sanitizer reports go to files of their own, counted at the end; the day goes on after one.
    const umgebung = this.art.sanitizer ? {
      ASAN_OPTIONS: `detect_leaks=0:log_path=${path.join(this.ablage, 'asan')}`,
      UBSAN_OPTIONS: `print_stacktrace=1:halt_on_error=0:log_path=${path.join(this.ablage, 'ubsan')}`,
    } : {};
    this.sitzung = await sitzungStarten({ programm: this.art.programm, umgebung });
    this.pid = this.sitzung.programmPid();
    this.webPid = await wartenBis(async () => webprozess(this.pid), { was: 'der Webprozess' });
    log(`Programm läuft: Host ${this.pid}, Webprozess ${this.webPid}`);
  }

  /** Ends the program with the signal, waits until it is gone, and starts it again. */
  async neuStarten(signal) {
    this.imFlugAbrechnen(this.neustarts);
    this.neustarts += 1;
    this.kills += 1;
    const pid = this.pid;
    this.pid = null;
    process.kill(pid, signal);
    await wartenBis(async () => !laeuft(pid) || undefined, { grenzeMs: 15000, was: `das Ende von ${pid}` })
      .catch(() => this.absturz.push(`Host ${pid} endete nach ${signal} nicht binnen 15 s`));
    await this.sitzung.beenden();
    await this.starten();
  }

  async verbunden(grenzeMs = 60000) {
    await this.sitzung.warten(async () => (await this.sitzung.skript(
      'return document.querySelector("header.kopf .status-punkt.verbunden") != null')) || undefined,
    { grenzeMs, was: 'die Verbindung zum Dienst' });
  }

  lebt() {
    if (this.pid && !laeuft(this.pid)) {
      this.absturz.push(`Host ${this.pid} ohne eingespielten Fehler beendet`);
      this.pid = null;
    }
  }

  /**
   * What the station and the Service showed when a step gave up: the pop-up, the header, the
   * banners, the Service's last messages and the program's last log lines, and a screenshot.
   */
  async zustandFesthalten(anlass) {
    const seite = await this.sitzung?.skript(`return JSON.stringify({
        popup: document.querySelector('.popup.hinweisfenster')?.innerText ?? null,
        kopf: document.querySelector('header.kopf')?.innerText ?? null,
        status: document.querySelector('header.kopf .status-punkt')?.className ?? null,
        leisten: [...document.querySelectorAll('.warnleiste, .banner, .fehler')].map((e) => e.innerText),
        knoepfe: [...document.querySelectorAll('.hinweis-kasten button')].map((k) => k.textContent + (k.disabled ? ' (aus)' : '')),
      })`).catch((fehler) => `Seite nicht lesbar: ${fehler.message}`);
    const letzte = this.dienst.empfangen.slice(-8).map((n) => `${n.typ}${n.orderId ? ` ${n.orderId}` : ''}${n.status ? ` ${n.status}` : ''}`);
    log(`Zustand bei „${anlass}“: Seite ${seite}; Dienst: ${this.dienst.verbindungen.size} Verbindung(en), `
      + `${this.dienst.verbindungsZaehler} insgesamt, zuletzt empfangen [${letzte.join(', ')}]`);
    const ende = (text) => (text ?? '').split('\n').slice(-40).join('\n');
    log(`Programm-Protokoll (Ende):\n${ende(this.sitzung?.treiber.stderrText)}`);
    log(`Konsole der Seite (Ende):\n${ende(this.sitzung?.treiber.stdoutText)}`);
    mkdirSync(artefakte, { recursive: true });
    writeFileSync(path.join(artefakte, `tag-zustand-${Date.now()}.png`),
      await this.sitzung?.bildschirmfoto().catch(() => Buffer.alloc(0)) ?? Buffer.alloc(0));
  }

  // --- staff, through the screens -------------------------------------------------------------

  /** The number in the new-order pop-up, or null when none shows. */
  async popupNummer() {
    const text = await this.sitzung.textVon('.popup.hinweisfenster .hinweis-kopf .nr').catch(() => null);
    return text ? text.replace('#', '') : null;
  }

  /** The decline reason the station holds for an order, or null. */
  async gewaehlterGrund(id) {
    return (await imModul(this.sitzung, 'station/zustand.js', '(m, id) => m.stationsZustand.ablehnGrund.get(id)', id)).wert;
  }

  async bedienen() {
    const nummer = await this.popupNummer();
    if (nummer === null) return false;
    const eintrag = this.bestellungen.get(nummer);
    eintrag.gezeigt ??= Date.now();
    const ablehnen = this.z.chance(0.15) && !this.annehmenErzwingen;
    this.annehmenErzwingen = false;
    const grund = this.z.eins(['geschlossen', 'ausgelastet', 'adresse', 'ausverkauft']);
    let anfrage;
    // A refused request leaves the pop-up standing with the Service's text; staff try again.
    for (let versuch = 1; ; versuch += 1) {
      const marke = this.dienst.marke();
      // The alarm may stop at the staff's first action, before the Service answers.
      eintrag.geklickt ??= Date.now();
      if (ablehnen) {
        // A render that replaces the drop-down as the option is clicked leaves the old one
        // chosen, detached: choose until the station holds the reason.
        await this.sitzung.warten(async () => {
          await klicken(this.sitzung, `.hinweis-kasten select option[value="${grund}"]`);
          return (await this.gewaehlterGrund(eintrag.id)) === grund || undefined;
        }, { grenzeMs: 30000, was: `den Grund ${grund} im Hinweisfenster` });
        await klicken(this.sitzung, '.hinweis-kasten .knopf-rot');
        await this.sitzung.warten(async () => (await this.sitzung.rufen('POST', '/alert/accept', {}).then(() => true)),
          { was: 'die Rückfrage zum Ablehnen' });
      } else {
        const schnellwahl = await this.sitzung.skript('return document.querySelectorAll(".hinweis-kasten .schnellwahl button").length');
        if (schnellwahl > 0) await klicken(this.sitzung, `.hinweis-kasten .schnellwahl button:nth-child(${this.z.ganz(1, schnellwahl)})`);
        await klicken(this.sitzung, '.hinweis-kasten .knopf-gruen');
      }
      anfrage = await this.dienst.warteAufNachricht((n) => n.typ === 'status' && n.orderId === eintrag.id,
        { ab: marke, zeit: 30000 });
      const ausgang = await this.sitzung.warten(async () => {
        if ((await this.popupNummer()) !== nummer) return 'fertig';
        if (!this.abgelehnt.has(anfrage.anfrageId)) return undefined;
        const bedienbar = await this.sitzung.skript(
          'return [...document.querySelectorAll(".hinweis-kasten button")].every((k) => !k.disabled)');
        return bedienbar ? 'abgelehnt' : undefined;
      }, { grenzeMs: 30000, was: `das Ende des Hinweisfensters für #${nummer}` });
      if (ausgang === 'fertig') break;
      log(`#${nummer}: Dienst lehnt ab, Versuch ${versuch + 1}`);
      if (versuch >= 3) throw new Error(`#${nummer}: dreimal abgelehnt`);
    }
    eintrag.aktion = anfrage.status;
    // The pop-up may only close once the Service took the request: its own status says so.
    // Noted at every handling: an order shown again later (a greeting after a reconnect) is
    // handled again, and that must not hide the first closing.
    const dienstStatus = this.dienst.bestellungen.get(eintrag.id)?.status ?? null;
    if (dienstStatus !== anfrage.status) (eintrag.widersprueche ??= []).push(`${anfrage.status}, Dienst ${dienstStatus ?? '–'}`);
    eintrag.erledigtAm = Date.now();
    eintrag.angenommen = anfrage.status === 'ANGENOMMEN' && this.dienst.bestellungen.get(eintrag.id)?.status === 'ANGENOMMEN';
    log(`#${nummer} ${anfrage.status}`);
    return true;
  }

  /** Moves one accepted order on to "ERLEDIGT" through its detail pane. */
  async abschliessen() {
    // The list shows only its newest cards; staff finish one they can see.
    const sichtbar = new Set(await this.sitzung.skript(
      'return [...document.querySelectorAll("button.karte .nummer")].map((n) => n.textContent.trim().split(" ")[0])'));
    const offen = [...this.bestellungen.entries()]
      .filter(([n, e]) => e.angenommen && !e.fertig && !e.vergessen && sichtbar.has(`#${n}`));
    if (offen.length === 0) return;
    const [nummer, eintrag] = this.z.eins(offen);
    // A click on a card that a render replaced the same moment lands on the old one: choose the
    // card until its pane shows, then press "Erledigt" in exactly that pane.
    const pane = `//section[contains(@class,'detail') and @data-bestellung='${eintrag.id}']`;
    const karte = `//button[contains(@class,'karte')][.//div[@class='nummer' and starts-with(normalize-space(.), '#${nummer} ')]]`;
    await this.sitzung.warten(async () => {
      // Staff scroll to the card first; WebKit's driver refuses a card half scrolled out of the
      // list ("element not interactable") instead of scrolling it in.
      await this.sitzung.skript(`document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null)
        .singleNodeValue?.scrollIntoView({ block: 'center' }); return null;`, karte);
      await klicken(this.sitzung, karte, 'xpath');
      return (await this.sitzung.rufen('POST', '/elements', { using: 'xpath', value: pane })).length > 0 || undefined;
    }, { grenzeMs: 30000, was: `die Ansicht von #${nummer}` });
    const marke = this.dienst.marke();
    await klicken(this.sitzung, `${pane}//button[normalize-space(.)='Erledigt']`, 'xpath');
    await this.dienst.warteAufNachricht((n) => n.typ === 'status' && n.orderId === eintrag.id && n.status === 'ERLEDIGT',
      { ab: marke, zeit: 30000 });
    eintrag.fertig = true;
    log(`#${nummer} ERLEDIGT`);
  }

  // --- faults ---------------------------------------------------------------------------------

  /**
   * The day's fault schedule, seeded: order index → fault. Kills and restarts fall in the first
   * quarter, so that the memory and file figures start from a program that has run a while (two
   * thirds into the day) and have the last third to show growth.
   */
  fahrplan() {
    const plan = new Map();
    const frei = (bis) => {
      const stellen = Array.from({ length: bis - 1 }, (_, i) => i + 1).filter((i) => !plan.has(i));
      return stellen.length > 0 ? this.z.eins(stellen) : null;
    };
    // Restarts first: they have the fewer places to go.
    const arten = Object.entries(this.art.fehler).sort(([a], [b]) => Number(NEUSTARTS.has(b)) - Number(NEUSTARTS.has(a)));
    for (const [art, n] of arten) {
      for (let k = 0; k < n; k += 1) {
        const stelle = frei(NEUSTARTS.has(art) ? Math.floor(this.art.bestellungen / 4) : this.art.bestellungen);
        if (stelle === null) throw new Error(`zu wenige Bestellungen für ${art}`);
        plan.set(stelle, art);
      }
    }
    return plan;
  }

  /**
   * Notes what a kill catches in flight, the one thing it may repeat, and only once: the counter
   * copy the printer was receiving (or had just received while the station had not yet noted it;
   * raw TCP keeps no job to ask about), and the booking the register had last received while it
   * still waited in the station's queue (the register's API cannot say whether one arrived). Ids
   * are matched exactly. A kitchen ticket goes through the spooler, which remembers its job:
   * never allowed twice. Call right before the kill.
   */
  async imFlugMarkieren() {
    this.imFlugAbrechnen(this.neustarts);
    const gespeichert = async (schluessel) => {
      const text = await this.sitzung.skript('return localStorage.getItem(arguments[0]) ?? "[]"', schluessel).catch(() => '[]');
      try {
        return JSON.parse(text);
      } catch {
        return [];
      }
    };
    const druck = await gespeichert('druckwarteschlange');
    const buchungen = await gespeichert('tresilo-warteschlange');
    const imDruck = [...this.theke.laufend(), this.theke.auftraege.at(-1)?.bytes].filter(Boolean).map(nummerIn).find(Boolean) ?? null;
    const id = imDruck && this.bestellungen.get(imDruck)?.id;
    const theke = id && druck.some((g) => g.ziel === 'theke' && g.b?.id === id) ? imDruck : null;
    const letzteBuchung = this.tresilo.buchungen.at(-1)?.id ?? null;
    const buchung = letzteBuchung && buchungen.some((g) => g.id === letzteBuchung) ? letzteBuchung : null;
    this.imFlug.push({ theke, buchung, neustart: this.neustarts });
    log(`Im Flug beim Kill: Thekenbon ${theke ? `#${theke}` : 'keiner'}, Buchung ${buchung ?? 'keine'}`);
  }

  /**
   * At the next restart (or the day's end) the repeat of what was in flight has happened or never
   * will: the allowance becomes the one extra copy or booking actually seen, or none.
   */
  imFlugAbrechnen(vor = Infinity) {
    const theke = belegeZaehlen(this.theke);
    const faellig = this.imFlug.filter((m) => m.neustart < vor);
    this.imFlug = this.imFlug.filter((m) => m.neustart >= vor);
    for (const { theke: nummer, buchung } of faellig) {
      const e = nummer && this.bestellungen.get(nummer);
      if (e) e.thekeZugabe = Math.max(e.thekeZugabe ?? 0, Math.min(1, (theke.get(nummer) ?? 0) - KOPIEN));
      const b = buchung && [...this.bestellungen.values()].find((x) => x.id === buchung);
      if (b) b.buchungZugabe = Math.max(b.buchungZugabe ?? 0, Math.min(1, this.tresilo.gebucht(buchung) - 1));
    }
  }

  /** Counts a fault the station met; `antwort` says what it failed to answer, null when all was right. */
  beantwortet(art, antwort) {
    if (antwort) {
      this.nichtBeantwortet.push(`${art}: ${antwort}`);
      log(`Fehler ${art} nicht beantwortet: ${antwort}`);
    } else {
      this.getroffen[art] = (this.getroffen[art] ?? 0) + 1;
    }
  }

  /** The texts of the warning bars showing now. */
  async warnleisten() {
    return this.sitzung.skript('return [...document.querySelectorAll(".warnleiste")].map((e) => e.innerText.replace(/\\s*\\n\\s*/g, " · "))').catch(() => []);
  }

  /** Waits for a warning bar matching `muster`; false when none came within a minute. */
  async warnleisteAbwarten(muster) {
    return wartenBis(async () => (await this.warnleisten()).some((t) => muster.test(t)) || undefined,
      { grenzeMs: 60000, was: `eine Warnleiste ${muster}` }).then(() => true, () => false);
  }

  /** Injects one fault of the day's schedule, through the part of the world it belongs to. */
  async fehlerEinspielen(art) {
    this.fehlerZaehler[art] = (this.fehlerZaehler[art] ?? 0) + 1;
    log(`Fehler: ${art}`);
    const schritt = {
      abbruch: 'dienstStoeren', schliessen4001: 'dienstStoeren', schliessen4002: 'dienstStoeren', stille: 'dienstStoeren',
      ablehnung: 'anfrageStoeren', keineAntwort: 'anfrageStoeren',
      papier: 'thekeStoeren', deckel: 'thekeStoeren', offline: 'thekeStoeren', haengt: 'thekeStoeren',
      cupsPause: 'cupsAnhalten', kasseAus: 'kasseStoeren', kasse500: 'kasseStoeren', kasse401: 'kasseStoeren',
      tonserver: 'tonserverErsetzen', neustart: 'hostBeenden', sigkill: 'hostBeenden', webprozess: 'webprozessBeenden',
    }[art];
    if (!schritt) throw new Error(`unbekannter Fehler ${art}`);
    await this[schritt](art);
  }

  /** The Service drops the line, closes it with 4001 or 4002, or falls silent. */
  async dienstStoeren(art) {
    const d = this.dienst;
    const verbindungen = d.verbindungsZaehler;
    switch (art) {
      case 'abbruch':
        d.abbrechen();
        await d.warteAufVerbindung({ ab: verbindungen, zeit: 60000 });
        break;
      case 'schliessen4001':
        d.schliessen(4001);
        await this.sitzung.warten(async () => (await this.sitzung.skript(
          'return [...document.querySelectorAll("button")].some((k) => k.textContent === "Jetzt neu verbinden")')) || undefined,
        // The banner comes after 30 s apart; the station never redials after 4001 by itself.
        { was: '„Jetzt neu verbinden“', grenzeMs: 90000 });
        if (d.verbindungsZaehler !== verbindungen) {
          this.beantwortet(art, `wählte nach 4001 von selbst neu (${d.verbindungsZaehler - verbindungen}×)`);
          return;
        }
        await klicken(this.sitzung, "//button[normalize-space(.)='Jetzt neu verbinden']", 'xpath');
        await d.warteAufVerbindung({ ab: verbindungen, zeit: 30000 });
        break;
      case 'schliessen4002':
        d.schliessen(4002);
        await d.warteAufTrennung({ zeit: 10000 });
        // An order that comes while the station waits must arrive with the next greeting, which
        // delivers it without an acknowledgement of its own.
        this.pushen().perBegruessung = true;
        await d.warteAufVerbindung({ ab: verbindungen, zeit: 90000 });
        break;
      default: // stille
        d.pongSetzen(false);
        await d.warteAufVerbindung({ ab: verbindungen, zeit: 150000 });
        d.pongSetzen(true);
    }
    // Met and answered: the station is back (each wait above fails the day otherwise).
    this.beantwortet(art, null);
  }

  /**
   * The next request is refused, or never answered (the station gives up after 10 s). Met when
   * the request comes; answered when the pop-up stays (see bedienen and the Service-status row).
   */
  async anfrageStoeren(art) {
    let einmal = true;
    this.dienst.antwortSetzen((anfrage) => {
      if (!einmal) return 'ok';
      einmal = false;
      this.abgelehnt.add(anfrage.anfrageId);
      this.beantwortet(art, null);
      return art === 'ablehnung' ? { ablehnen: TEXT_ABGELEHNT } : 'nie';
    });
  }

  /**
   * The counter printer fails until the station has met it and said so in its warning bar; the
   * next order is accepted so that there is something to print.
   */
  async thekeStoeren(art) {
    // A copy the station began before the fault is not this fault's: let it finish first.
    await wartenBis(async () => this.theke.sockets.size === 0 || undefined, { grenzeMs: 30000, was: 'einen freien Drucker' })
      .catch(() => log('Thekendrucker noch mit offener Verbindung gestört'));
    const zustand = { papier: 'papier-leer', deckel: 'deckel-offen', offline: 'verweigert', haengt: 'haengt' }[art];
    const leiste = { papier: /Papier ist leer/, deckel: /Deckel offen/, offline: /nicht erreichbar/, haengt: /Drucker/i }[art];
    await this.theke.setzeZustand(zustand);
    this.annehmenErzwingen = true;
    const [verbindungen, abfragen] = [this.theke.verbindungen, this.theke.abfragen];
    this.heilen.push(async () => {
      // A refused connection leaves no trace at the printer: there the bar alone shows the attempt.
      const versucht = art === 'offline' || await wartenBis(
        async () => this.theke.verbindungen > verbindungen || this.theke.abfragen > abfragen || undefined,
        { grenzeMs: 60000, was: 'einen Druckversuch beim gestörten Drucker' }).then(() => true, () => false);
      const gemeldet = versucht && await this.warnleisteAbwarten(leiste);
      this.beantwortet(art, !versucht ? 'kein Druckversuch beim gestörten Drucker'
        : gemeldet ? null : `keine Warnleiste ${leiste} (${(await this.warnleisten()).join(' | ') || 'keine'})`);
      await this.theke.setzeZustand('bereit');
    });
  }

  /** The kitchen queue is stopped until the station has met it and shown the bar. */
  async cupsAnhalten(art) {
    await cups('cupsdisable', this.queue);
    this.annehmenErzwingen = true;
    this.heilen.push(async () => {
      const gemeldet = await this.warnleisteAbwarten(/angehalten/);
      this.beantwortet(art, gemeldet ? null : `keine Warnleiste „angehalten“ (${(await this.warnleisten()).join(' | ') || 'keine'})`);
      await cups('cupsenable', this.queue);
    });
  }

  /**
   * The register is down (or failing) until a finished order waits for it and the station
   * noted the failure, then back: the queue must catch up.
   */
  async kasseStoeren(art) {
    if (art === 'kasseAus') await this.tresilo.ausschalten();
    else this.tresilo.setze({ buchung: art === 'kasse500' ? 'fehler' : 'unbekannt' });
    this.annehmenErzwingen = true;
    this.kasseHeilen = async () => {
      const status = await wartenBis(async () => {
        const s = await kasse(this.sitzung, 'kassenStatus');
        return s.ok && s.wert.wartend > 0 && s.wert.fehler ? s.wert : undefined;
      }, { grenzeMs: 60000, was: 'eine wartende Buchung mit Fehler' }).catch(() => null);
      this.beantwortet(art, status ? null : 'keine wartende Buchung mit Fehlertext');
      if (status) log(`Kasse gestört: ${status.wartend} wartend, „${status.fehler}“`);
      if (art === 'kasseAus') await this.tresilo.einschalten();
      else this.tresilo.setze({ buchung: 'gebucht' });
    };
  }

  /**
   * The sound server dies while an order rings and the session starts a fresh one: the ringing
   * must come back on it by itself, without staff doing anything.
   */
  async tonserverErsetzen() {
    const eintrag = this.pushen();
    await wartenBis(async () => this.ton.laut(eintrag.gepusht, Date.now()) || undefined, { grenzeMs: 15000, was: 'den Alarm' });
    await ausfuehren(path.resolve('scripts/testenv'), ['tonserver-neu']);
    const neu = Date.now();
    this.ton.neuAnsetzen();
    await wartenBis(async () => this.ton.laut(neu, Date.now()) || undefined, { grenzeMs: 15000, was: 'den Alarm auf dem neuen Tonserver' })
      .then(() => log(`Alarm nach ${Date.now() - neu} ms wieder zu hören`))
      .catch(() => this.tonserverStumm.push(`#${eintrag.nummer} nicht binnen 15 s nach dem neuen Tonserver`));
    eintrag.tonserver = true;
    this.beantwortet('tonserver', null); // its answer has a row of its own
  }

  /**
   * A clean quit (SIGTERM, as at a logout) must keep every job; only a SIGKILL may repeat the one
   * in flight. Ending the WebDriver session alone would kill the program outright.
   */
  async hostBeenden(art) {
    if (art === 'sigkill') await this.imFlugMarkieren();
    await this.neuStarten(art === 'sigkill' ? 'SIGKILL' : 'SIGTERM');
    await this.verbunden();
    this.beantwortet(art, null);
  }

  /**
   * The host must bring the page back by itself: judged by the Service, which sees the station
   * dial in again, not by WebDriver, which may lose its hold on the page.
   */
  async webprozessBeenden() {
    const alt = this.webPid;
    const verbindungen = this.dienst.verbindungsZaehler;
    await this.imFlugMarkieren();
    process.kill(alt, 'SIGKILL');
    this.neustarts += 1;
    try {
      await this.dienst.warteAufVerbindung({ ab: verbindungen, zeit: 30000 });
      this.webPid = await wartenBis(async () => {
        const neu = webprozess(this.pid);
        return neu && neu !== alt ? neu : undefined;
      }, { grenzeMs: 20000, was: 'einen neuen Webprozess' });
      log(`Webprozess ${alt} beendet, Seite zurück mit ${this.webPid}`);
    } catch (fehler) {
      this.webprozessFehler = `Seite kam nach dem Ende des Webprozesses nicht zurück: ${fehler.message}`;
      log(this.webprozessFehler);
    }
    // WebDriver may have lost its hold on the old page: take the window afresh before giving up.
    const greifen = () => this.sitzung.skript('return document.getElementById("app") != null').catch(() => false);
    let greifbar = await greifen();
    if (!greifbar) {
      const fenster = await this.sitzung.rufen('GET', '/window/handles').catch(() => []);
      if (fenster[0]) await this.sitzung.rufen('POST', '/window', { handle: fenster[0] }).catch(() => {});
      greifbar = await greifen();
      log(`WebDriver greift die Seite ${greifbar ? 'wieder' : 'nicht mehr'}: ${JSON.stringify(fenster)}`);
    }
    if (!greifbar || this.webprozessFehler) {
      // Carry on with a cleanly restarted program so the rest of the day still counts; the
      // table shows it.
      log('WebDriver hält die Seite nicht mehr: Programm neu gestartet');
      this.webprozessNeustart = true;
      await this.neuStarten('SIGTERM');
    }
    await this.verbunden();
    this.beantwortet('webprozess', this.webprozessFehler ?? null);
  }

  pushen() {
    const b = this.z.chance(0.7) ? lieferung({ id: undefined }) : abholung({ id: undefined });
    b.id = `tag-${SAAT}-${this.bestellungen.size + 1}`;
    this.dienst.bestellungSenden(b);
    const eintrag = { id: b.id, nummer: String(b.number), gepusht: Date.now() };
    this.bestellungen.set(String(b.number), eintrag);
    return eintrag;
  }

  /**
   * Rolls the Service's list over, as a real one does between days: every order that is no longer
   * new leaves it, and a reconnect brings the station the short list with its greeting. What the
   * page then still holds is its own, so the memory figures compare like with like.
   */
  async listeUmschlagen() {
    const weg = new Set(this.dienst.vergessen((b) => b.status !== 'NEU'));
    for (const e of this.bestellungen.values()) if (weg.has(e.id)) e.vergessen = true;
    const verbindungen = this.dienst.verbindungsZaehler;
    this.dienst.abbrechen();
    await this.dienst.warteAufVerbindung({ ab: verbindungen, zeit: 60000 });
    await this.verbunden();
    await this.sitzung.warten(async () => (await this.sitzung.skript(
      'return document.querySelectorAll("button.karte").length')) === 0 || undefined, { was: 'die leere Liste' });
  }

  /**
   * One memory sample once the list has rolled over: PSS, USS and open files of the host, its web
   * and its network process, each the median of five readings a second apart, so that one moment
   * of a garbage collection does not decide. Kept with the order count and the restart it belongs
   * to: a restarted process starts its figures afresh.
   */
  async probeNehmen(bestellung) {
    await this.listeUmschlagen();
    const pids = { host: this.pid, web: this.webPid, netz: netzprozess(this.pid) };
    const lesungen = [];
    await wartenBis(async () => {
      lesungen.push(Object.fromEntries(Object.entries(pids).map(([wer, pid]) =>
        [wer, { pss: pss(pid), uss: privat(pid), fds: offeneDateien(pid) }])));
      return lesungen.length >= 5 || undefined;
    }, { schrittMs: 1000, was: 'fünf Messungen' });
    const median = (werte) => [...werte].sort((a, b) => a - b)[Math.floor(werte.length / 2)];
    const probe = { bestellung, neustart: this.neustarts, ...Object.fromEntries(Object.keys(pids).map((wer) =>
      [wer, Object.fromEntries(['pss', 'uss', 'fds'].map((was) => [was, median(lesungen.map((l) => l[wer][was] ?? Number.NaN))]))])) };
    this.proben.push(probe);
    log(`Messung nach ${bestellung} Bestellungen: ${JSON.stringify(probe)}`);
  }
}

/** Sanitizer reports the program wrote during the day: the first line of each. */
function sanitizerBerichte(ordner) {
  return readdirSync(ordner).filter((n) => /^(asan|ubsan)\./.test(n))
    .map((n) => {
      const zeilen = readFileSync(path.join(ordner, n), 'utf8').split('\n');
      // The error line and the first frame name what happened and where.
      const fehler = zeilen.find((z) => /ERROR|runtime error/.test(z)) ?? '?';
      const ort = zeilen.find((z) => /^\s+#0 /.test(z))?.trim() ?? '';
      return `${n}: ${fehler} ${ort}`;
    });
}

/** Builds the day's world and the program, and tidies both away when the test ends. */
async function tagVorbereiten(t, schluessel) {
  const art = TAGE[schluessel];
  protokoll.length = 0;
  const tag = new Tag(t, art);
  t.after(async () => {
    tag.ton?.beenden();
    await tag.sitzung?.beenden().catch(() => {});
    // The kitchen queue's own record (job id and state at its start), for tracing a doubled ticket.
    try {
      log(`CUPS-Ablauf der Küche:\n${readFileSync(path.join(tag.ablage, 'ablauf'), 'utf8').trim()}`);
    } catch {
      log('CUPS-Ablauf der Küche: keiner');
    }
    await cups('lpadmin', '-x', tag.queue).catch(() => {});
    await tag.dienst?.close();
    await tag.theke?.close();
    await tag.kueche?.close();
    await tag.tresilo?.close();
    mkdirSync(artefakte, { recursive: true });
    writeFileSync(path.join(artefakte, `tag-${schluessel}-protokoll.txt`), protokoll.join('\n') + '\n');
  });
  await tag.aufbauen().catch((fehler) => {
    // A program that dies at its start under the sanitizer says why in its report.
    const berichte = art.sanitizer && tag.ablage ? sanitizerBerichte(tag.ablage) : [];
    throw berichte.length ? new Error(`${fehler.message}; Sanitizer-Berichte: ${berichte.join(' | ')}`) : fehler;
  });
  return tag;
}

/** Staff handle one pushed order: every pop-up that shows, until none does. */
async function bestellungBedienen(tag) {
  for (let nummer; (nummer = await tag.sitzung.warten(async () => (await tag.popupNummer()) ?? undefined,
    { grenzeMs: 30000, was: 'das Hinweisfenster' }));) {
    // Shown from the moment the pop-up is seen: the alarm must be heard through the pause too.
    const eintrag = tag.bestellungen.get(nummer);
    if (eintrag) eintrag.gezeigt ??= Date.now();
    // Staff are not instant: a seeded pause while the alarm rings, then the pop-up.
    await new Promise((fertig) => setTimeout(fertig, tag.z.ganz(...tag.art.pause)));
    if (!(await tag.bedienen()) || (await tag.popupNummer()) === null) break;
  }
}

/** Now and then staff finish an order; a step the screens refuse is a finding, not the end of the day. */
async function vielleichtAbschliessen(tag) {
  if (!tag.z.chance(0.4) && !tag.kasseHeilen) return;
  await tag.abschliessen().catch(async (fehler) => {
    tag.bedienFehler.push(`${fehler.message.slice(0, 160)}`);
    log(`Bedienung gescheitert: ${fehler.message}`);
    mkdirSync(artefakte, { recursive: true });
    writeFileSync(path.join(artefakte, `tag-bedienung-${tag.bedienFehler.length}.png`),
      await tag.sitzung.bildschirmfoto().catch(() => Buffer.alloc(0)));
  });
}

/**
 * The day's orders with their faults. The Service's list rolls over every few orders, as a real
 * one does between days; from the warm-up on each roll-over takes a memory sample.
 */
async function bestellungenDurchspielen(tag) {
  const art = tag.art;
  const fahrplan = tag.fahrplan();
  try {
    for (let i = 0; i < art.bestellungen; i += 1) {
      tag.lebt();
      if (fahrplan.has(i)) await tag.fehlerEinspielen(fahrplan.get(i));
      tag.pushen();
      await bestellungBedienen(tag);
      for (const heilen of tag.heilen.splice(0)) await heilen();
      await vielleichtAbschliessen(tag);
      if (tag.kasseHeilen) await tag.kasseHeilen().finally(() => (tag.kasseHeilen = null));
      // The last order's sample is the one after the paper has arrived (tagLaufen).
      const gezaehlt = i + 1;
      if (!art.umschlagen || gezaehlt % art.umschlagen !== 0 || gezaehlt === art.bestellungen) continue;
      if (gezaehlt >= aufwaermen(art)) await tag.probeNehmen(gezaehlt);
      else await tag.listeUmschlagen();
    }
  } catch (fehler) {
    await tag.zustandFesthalten(fehler.message);
    throw fehler;
  }
}

/**
 * The order from which memory is sampled: a third into the day, after the last restart (they all
 * fall in the first quarter), once the fresh processes have run some orders.
 */
const aufwaermen = (art) => Math.ceil(art.bestellungen / 3);

/** Waits until every accepted order's paper and every booking arrived, then for silence. */
async function nachlaufAbwarten(tag) {
  const angenommen = [...tag.bestellungen.entries()].filter(([, e]) => e.angenommen);
  await wartenBis(async () => {
    const theke = belegeZaehlen(tag.theke);
    const kueche = belegeZaehlen(tag.kueche);
    return angenommen.every(([n]) => (theke.get(n) ?? 0) >= KOPIEN && (kueche.get(n) ?? 0) >= 1) || undefined;
  }, { grenzeMs: 180000, was: 'alle Belege' }).catch(() => {});
  const fertige = [...tag.bestellungen.values()].filter((e) => e.fertig);
  // The register queue retries every 30 s: wait until each finished order was booked.
  await wartenBis(async () => fertige.every((e) => tag.tresilo.gebucht(e.id) >= 1) || undefined,
    { grenzeMs: 120000, was: 'alle Kassenbuchungen' }).catch(() => {});
  const letzte = Math.max(...[...tag.bestellungen.values()].map((e) => e.erledigtAm ?? 0));
  await wartenBis(async () => tag.ton.erreicht(letzte + 2500) || undefined, { grenzeMs: 30000, was: 'die Tonaufnahme' });
  return { letzte, zuletztLaut: tag.ton.zuletztLaut() };
}

/** Faults injected but never met or not answered as they should be. */
function fehlerUnbeantwortet(tag) {
  const offen = Object.entries(tag.fehlerZaehler).flatMap(([art, n]) => {
    const gesehen = (tag.getroffen[art] ?? 0) + tag.nichtBeantwortet.filter((t) => t.startsWith(`${art}:`)).length;
    return gesehen < n ? [`${art}: ${n - gesehen}× eingespielt, nie getroffen`] : [];
  });
  return [...tag.nichtBeantwortet, ...offen];
}

/**
 * The day's invariants as table rows: [what, value, violations]; any violation fails the day.
 * Rows with null in place of violations are information only and judge nothing.
 */
function invarianten(tag, { letzte, zuletztLaut }) {
  const art = tag.art;
  tag.imFlugAbrechnen();
  const angenommen = [...tag.bestellungen.entries()].filter(([, e]) => e.angenommen);
  const fertige = [...tag.bestellungen.values()].filter((e) => e.fertig);
  const bestaetigt = new Set(tag.dienst.empfangen.filter((n) => n.typ === 'empfangen').map((n) => n.orderId));
  const theke = belegeZaehlen(tag.theke);
  const kueche = belegeZaehlen(tag.kueche);
  const alle = [...tag.bestellungen.entries()];
  const ohne = (pruefung) => alle.filter(([n, e]) => !pruefung(n, e)).map(([n]) => `#${n}`);
  // Rung: sound through the span from shown to the staff's action, no quiet stretch of more than 2 s in it
  // (the order whose sound server was replaced has its own row).
  const stumm = alle.filter(([, e]) => e.gezeigt != null && !e.tonserver)
    .map(([n, e]) => [n, tag.ton.laengsteStille(e.gezeigt, e.geklickt ?? e.erledigtAm ?? Date.now())])
    .filter(([, stille]) => stille > 2000).map(([n, stille]) => `#${n} (${stille} ms still)`);
  const thekeErlaubt = (e) => KOPIEN + (e.thekeZugabe ?? 0);
  const buchungErlaubt = (e) => 1 + (e.buchungZugabe ?? 0);
  const gebucht = new Set(tag.tresilo.buchungen.filter((b) => b.status === 200).map((b) => b.id));
  const fertigIds = new Set(fertige.map((e) => e.id));
  const verworfen = [...tag.theke.verworfen, ...tag.kueche.verworfen]
    // A fault set between the station's status check and its first byte is the world's race, not the station's.
    .filter((a) => a.gemeldet !== 'bereit');
  const dienstWiderspricht = alle.filter(([, e]) => e.widersprueche);
  const unbeantwortet = fehlerUnbeantwortet(tag);
  const zeilen = [
    ['Bestellungen gepusht', alle.length, null],
    ['angezeigt', alle.length - ohne((n, e) => e.gezeigt != null).length, ohne((n, e) => e.gezeigt != null)],
    ['bestätigt (empfangen, oder per Begrüßung)', alle.length - ohne((n, e) => bestaetigt.has(e.id) || e.perBegruessung).length,
      ohne((n, e) => bestaetigt.has(e.id) || e.perBegruessung)],
    ['geklingelt von gezeigt bis zur Bedienung', alle.length - stumm.length, stumm],
    ['still ≤ 2 s nach der letzten', zuletztLaut == null || zuletztLaut <= letzte + 2000 ? 'ja' : 'nein',
      zuletztLaut == null || zuletztLaut <= letzte + 2000 ? [] : [`Ton bis ${zuletztLaut - letzte} ms danach`]],
    ['Hinweisfenster zu = Status beim Dienst', alle.length - dienstWiderspricht.length,
      dienstWiderspricht.map(([n, e]) => `#${n} (${e.widersprueche.join('; ')})`)],
    ['angenommen', angenommen.length, null],
    [`Thekenbons = ${KOPIEN} je Annahme`, angenommen.filter(([n]) => theke.get(n) === KOPIEN).length,
      angenommen.filter(([n, e]) => (theke.get(n) ?? 0) < KOPIEN || (theke.get(n) ?? 0) > thekeErlaubt(e))
        .map(([n]) => `#${n} (${theke.get(n) ?? 0}×)`)],
    ['Küchenbons = 1 je Annahme', angenommen.filter(([n]) => kueche.get(n) === 1).length,
      angenommen.filter(([n]) => kueche.get(n) !== 1).map(([n]) => `#${n} (${kueche.get(n) ?? 0}×)`)],
    ['Thekenbon einmal mehr (Kopie im Flug beim Kill)', angenommen.filter(([n]) => (theke.get(n) ?? 0) > KOPIEN).length, null],
    ['Belege verloren', angenommen.filter(([n]) => (theke.get(n) ?? 0) < KOPIEN || (kueche.get(n) ?? 0) < 1).length, null],
    ['Thekenbons ohne Annahme', [...theke.keys()].filter((n) => !tag.bestellungen.get(n)?.angenommen).length,
      [...theke.keys()].filter((n) => !tag.bestellungen.get(n)?.angenommen).map((n) => `#${n}`)],
    ['Küchenbons ohne Annahme', [...kueche.keys()].filter((n) => !tag.bestellungen.get(n)?.angenommen).length,
      [...kueche.keys()].filter((n) => !tag.bestellungen.get(n)?.angenommen).map((n) => `#${n}`)],
    ['Aufträge an einen gestörten Drucker = 0', verworfen.length,
      verworfen.map((a) => `#${nummerIn(a.bytes) ?? '?'} (${a.zustand})`)],
    ['erledigt', fertige.length, null],
    ['Kassenbuchungen je Erledigt = 1', fertige.filter((e) => tag.tresilo.gebucht(e.id) === 1).length,
      alle.filter(([, e]) => e.fertig && (tag.tresilo.gebucht(e.id) < 1 || tag.tresilo.gebucht(e.id) > buchungErlaubt(e)))
        .map(([n, e]) => `#${n} (${tag.tresilo.gebucht(e.id)}×)`)],
    ['Buchungen ohne Erledigt', [...gebucht].filter((id) => !fertigIds.has(id)).length,
      [...gebucht].filter((id) => !fertigIds.has(id))],
    ['Buchung einmal mehr (im Flug beim Kill)', fertige.filter((e) => tag.tresilo.gebucht(e.id) > 1).length, null],
    ['Alarm hörbar nach neuem Tonserver', tag.fehlerZaehler.tonserver ? (tag.tonserverStumm.length === 0 ? 'ja' : 'nein') : '–',
      tag.tonserverStumm],
    ['Fehler getroffen und beantwortet', `${Object.values(tag.getroffen).reduce((a, b) => a + b, 0)} von `
      + `${Object.values(tag.fehlerZaehler).reduce((a, b) => a + b, 0)}`, unbeantwortet],
    ['Host-Abstürze außer eingespielten', tag.absturz.length, tag.absturz],
    ['Bedienschritte gescheitert', tag.bedienFehler.length, tag.bedienFehler],
    ['Webprozess kam zurück', `${tag.webprozessFehler ? 'nein' : 'ja'}${tag.webprozessNeustart ? ' (WebDriver verlor die Seite: Programm neu gestartet)' : ''}`,
      tag.webprozessFehler ? [tag.webprozessFehler] : []],
  ];
  if (art.sanitizer) {
    const berichte = sanitizerBerichte(tag.ablage);
    zeilen.push(['Sanitizer-Berichte', berichte.length, berichte]);
  }
  // Under a sanitizer memory is shadowed and quarantined: its figures say nothing about growth.
  if (!art.sanitizer) zeilen.push(...speicherZeilen(tag));
  zeilen.push(['Fehler eingespielt', Object.entries(tag.fehlerZaehler).map(([a, n]) => `${a} ${n}`).join(', '), null]);
  return zeilen;
}

/**
 * What one process of the station may hold at any sample: about twice what the default and the
 * long day measure (USS in KiB, open files), so that a runaway fails the day even when it is too
 * short to show a slope, while a garbage collection's swing never does.
 */
const DECKEL = {
  host: { uss: 96 * 1024, fds: 64 },
  web: { uss: 256 * 1024, fds: 48 },
  netz: { uss: 32 * 1024, fds: 48 },
};
// A span this long shows a leak as a slope; a shorter one mostly shows fresh processes warming up.
const STEIGUNG_AB_BESTELLUNGEN = 300;
const PROZESSE = { host: 'Host', web: 'Webprozess', netz: 'Netzprozess' };

/**
 * The floor a process keeps coming back to: the lowest sample of each run of three (a remainder of
 * one joins the last run), at the order it was taken. The samples swing between two levels that
 * all three processes share (host about 11 MiB, web process about 40 MiB apart on a long day), so
 * a slope fitted to every sample follows wherever the last swings fell; a leak lifts the floor.
 */
function boden(punkte) {
  const laeufe = [];
  for (let i = 0; i < punkte.length; i += 3) laeufe.push(punkte.slice(i, i + 3));
  if (laeufe.length > 1 && laeufe.at(-1).length === 1) laeufe.at(-2).push(...laeufe.pop());
  return laeufe.map((lauf) => lauf.reduce((tief, p) => (p[1] < tief[1] ? p : tief)));
}

/** Least-squares slope of `y` over `x`: the growth per unit of x. */
function steigung(punkte) {
  const n = punkte.length;
  const mx = punkte.reduce((s, [x]) => s + x, 0) / n;
  const my = punkte.reduce((s, [, y]) => s + y, 0) / n;
  const nenner = punkte.reduce((s, [x]) => s + (x - mx) ** 2, 0);
  return nenner === 0 ? 0 : punkte.reduce((s, [x, y]) => s + (x - mx) * (y - my), 0) / nenner;
}

/**
 * The memory rows: every sample since the last restart, per process. USS is judged at every
 * sample against its ceiling; by its floor, which a leak raises while a garbage collection's swing
 * only lifts single samples (the lowest of the later half against the lowest of the earlier half,
 * less than a fifth higher); and, over a span long enough to tell a leak from a warm-up, by the
 * slope of that floor (`boden`): its fitted growth over a thousand orders must stay under a tenth
 * of where it started.
 * Open files are judged at every sample and must not climb. PSS is shown beside USS only: it also
 * moves when any other process mapping the same libraries starts or ends.
 */
function speicherZeilen(tag) {
  const letzter = tag.proben.at(-1)?.neustart;
  const proben = tag.proben.filter((p) => p.neustart === letzter);
  if (proben.length < 2) return [['Speicherproben seit dem letzten Neustart', proben.length, [`nur ${proben.length}`]]];
  const [erste, letzte] = [proben[0], proben.at(-1)];
  const spanne = letzte.bestellung - erste.bestellung;
  const zeilen = [[`Speicherproben (Bestellung ${erste.bestellung} → ${letzte.bestellung})`, proben.length, null]];
  for (const [wer, name] of Object.entries(PROZESSE)) {
    const uss = proben.map((p) => p[wer].uss);
    const fds = proben.map((p) => p[wer].fds);
    const bodenpunkte = boden(proben.map((p) => [p.bestellung, p[wer].uss]));
    const proTausend = steigung(bodenpunkte) * 1000;
    const steigungBeurteilt = spanne >= STEIGUNG_AB_BESTELLUNGEN && bodenpunkte.length >= 3;
    const haelfte = Math.floor(uss.length / 2);
    const [bodenVorher, bodenNachher] = [Math.min(...uss.slice(0, haelfte)), Math.min(...uss.slice(haelfte))];
    const ussVerstoesse = [
      ...uss.some((u) => !Number.isFinite(u)) ? ['Probe fehlt'] : [],
      ...proben.filter((p) => p[wer].uss > DECKEL[wer].uss).map((p) => `nach ${p.bestellung}: ${p[wer].uss} > ${DECKEL[wer].uss}`),
      ...bodenNachher >= bodenVorher * 1.2 ? [`Boden von ${bodenVorher} auf ${bodenNachher}`] : [],
      ...steigungBeurteilt && proTausend >= bodenpunkte[0][1] / 10 ? [`Steigung des Bodens ${Math.round(proTausend)} KiB je 1000 Bestellungen`] : [],
    ];
    zeilen.push([`privat (USS) ${name} KiB ≤ ${DECKEL[wer].uss}`,
      `${uss.join(' → ')} (${steigungBeurteilt ? `Boden ${bodenpunkte.map(([, u]) => u).join(' → ')}, ${Math.round(proTausend)} KiB je 1000 Bestellungen`
        : `Steigung über ${spanne} Bestellungen nicht beurteilt`})`, ussVerstoesse]);
    zeilen.push([`PSS ${name} KiB`, proben.map((p) => p[wer].pss).join(' → '), null]);
    zeilen.push([`offene Dateien ${name} ≤ ${DECKEL[wer].fds}, ohne Anstieg`, fds.join(' → '), [
      ...fds.some((f) => !Number.isFinite(f)) ? ['Probe fehlt'] : [],
      ...fds.filter((f) => f > DECKEL[wer].fds).map((f) => `${f} > ${DECKEL[wer].fds}`),
      // A socket or two may be open at the moment of a reading; a leak keeps climbing.
      ...fds.at(-1) > Math.min(...fds.slice(0, Math.ceil(fds.length / 2))) + 2 ? [`von ${fds[0]} auf ${fds.at(-1)}`] : [],
    ]]);
  }
  return zeilen;
}

/** Prints the table, keeps it as an artefact, and fails on any row with violations. */
function tabelleMelden(art, schluessel, zeilen) {
  const zeichen = (v) => (v === null ? '·' : v.length ? '✗' : '✓');
  const tabelle = zeilen.map(([was, wert, verstoesse]) =>
    `${zeichen(verstoesse)} ${was.padEnd(46)} ${String(wert)}${verstoesse?.length ? `  ← ${verstoesse.join(' ')}` : ''}`).join('\n');
  console.log(`\nInvarianten: ${art.titel} (Saat ${SAAT}):\n${tabelle}\n`);
  mkdirSync(artefakte, { recursive: true });
  writeFileSync(path.join(artefakte, `tag-${schluessel}-tabelle.txt`), tabelle + '\n');
  const verletzt = zeilen.filter(([, , v]) => v?.length > 0);
  assert.deepEqual(verletzt.map(([was, , v]) => `${was}: ${v.join(' ')}`), []);
}

async function tagLaufen(t, schluessel) {
  const tag = await tagVorbereiten(t, schluessel);
  await bestellungenDurchspielen(tag);
  const nachlauf = await nachlaufAbwarten(tag);
  if (!tag.art.sanitizer) await tag.probeNehmen(tag.art.bestellungen);
  tag.lebt();
  tabelleMelden(tag.art, schluessel, invarianten(tag, nachlauf));
}

for (const schluessel of LANG ? ['lang'] : ['normal', 'asan']) {
  const art = TAGE[schluessel];
  const fehlt = !existsSync(art.programm) && `${art.programm} fehlt (scripts/test tag baut es)`;
  test(`${art.titel} (Saat ${SAAT})`, { timeout: art.frist, skip: fehlt }, (t) => tagLaufen(t, schluessel));
}
