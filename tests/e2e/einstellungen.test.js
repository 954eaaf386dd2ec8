// The settings screen inside the real program: the private cupsd's queues in the printer list and
// a test print that reaches the CUPS test backend, the tone preview heard at the sink's monitor,
// the autostart switch against the entry on disk, and unpairing that empties the keyring.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { sitzungStarten, wartenBis } from './hilfen/webdriver.js';
import { unbelastet } from './hilfen/station.js';
import { dienstStarten } from '../../sim/dienst/index.js';
import { druckerStarten } from '../../sim/drucker/index.js';

const ausfuehren = promisify(execFile);
const artefakte = process.env.KELLVIO_ARTEFAKTE ?? path.resolve('tests/artefakte');

// Queues may only be added to the cupsd of scripts/testenv, never to the machine's own.
const privatesCups = Boolean(process.env.KELLVIO_TESTENV && process.env.CUPS_SERVER?.startsWith(`${process.env.KELLVIO_TESTENV}/`));

let dienst;
let sitzung;

before(async () => {
  dienst = await dienstStarten();
  sitzung = await sitzungStarten();
});

after(async () => {
  await unbelastet(sitzung).catch(() => {});
  await sitzung?.beenden();
  await dienst?.close();
});

/** Paired with the simulated Service through storage and keyring, settings screen open. */
async function gekoppeltInEinstellungen() {
  await unbelastet(sitzung);
  const schluessel = dienst.geraetAnlegen('PC Kasse');
  assert.equal((await sitzung.hostBefehl('geheimnis_schreiben', { name: 'geraeteschluessel', wert: schluessel })).ok, true);
  await sitzung.skript('localStorage.setItem("kopplung", arguments[0]); return null;',
    JSON.stringify({ apiUrl: dienst.url, restaurantName: 'Pizzeria Bella Napoli', geraetName: 'PC Kasse' }));
  await sitzung.oeffnen('kellvio://app/index.html');
  await sitzung.element('header.kopf .status-punkt.verbunden');
  await sitzung.klicken('header.kopf .knopf-leise');
  await sitzung.element('.einstellungen section.abschnitt');
  // Opening loads the printer list and renders once more; fields are typed into after that.
  await sitzung.warten(async () => {
    const liste = await sitzung.textVon('.druckerliste');
    return liste != null && !liste.includes('Drucker werden gesucht') ? true : undefined;
  }, { was: 'die geladene Druckerliste' });
}

/**
 * A trusted WebDriver click on the element a page script finds (`finden` is a function body
 * returning the element; `arguments` are passed on).
 */
async function klickenAuf(was, finden, ...args) {
  const markieren = `for (const alt of document.querySelectorAll('[data-e2e]')) alt.removeAttribute('data-e2e');
     const e = (() => { ${finden} })(...arguments);
     if (!e) return false;
     e.setAttribute('data-e2e', 'ziel');
     return true;`;
  // A render between finding and clicking replaces the element; then it is found afresh. The
  // click may open the program's own dialog, so nothing else is asked of the page after it.
  await sitzung.warten(async () => {
    if (!(await sitzung.skript(markieren, ...args))) return undefined;
    const element = await sitzung.rufen('POST', '/element', { using: 'css selector', value: '[data-e2e="ziel"]' });
    await sitzung.rufen('POST', `/element/${Object.values(element)[0]}/click`, {});
    return true;
  }, { was });
}

/** The first button matching `css` whose text is `text` or starts with it and a blank. */
function knopfKlicken(css, text) {
  return klickenAuf(`Knopf „${text}“`,
    `return [...document.querySelectorAll(arguments[0])].find((k) => {
       const t = k.innerText.trim();
       return t === arguments[1] || t.startsWith(arguments[1] + ' ');
     });`, css, text);
}

/** The button of the settings row whose text begins with `anfang`. */
function inZeileKlicken(anfang, knopf) {
  return klickenAuf(`Zeile „${anfang}“`,
    'return [...document.querySelectorAll(".zeile")].find((z) => z.innerText.startsWith(arguments[0]))?.querySelector(arguments[1]);',
    anfang, knopf);
}

function zeilenText(anfang) {
  return sitzung.skript(
    'return [...document.querySelectorAll(".zeile")].find((z) => z.innerText.startsWith(arguments[0]))?.innerText.trim() ?? null', anfang);
}

function gelbeMeldung() {
  return sitzung.textVon('.warnleiste.gelb');
}

async function bildSichern(name) {
  writeFileSync(path.join(artefakte, `${name}.png`), await sitzung.bildschirmfoto());
}

test('Drucker: die Warteschlangen des privaten CUPS stehen in der Liste, der Testdruck kommt beim Backend an',
  { skip: !privatesCups && 'braucht das private cupsd von scripts/testenv' }, async (t) => {
    const name = `kellvio-e2e-${process.pid}`;
    const ordner = mkdtempSync(path.join(tmpdir(), 'kellvio-e2e-druck-'));
    chmodSync(ordner, 0o755);
    await ausfuehren('lpadmin', ['-p', name, '-E', '-v', `kellvio-test:${ordner}`]);
    t.after(async () => {
      await ausfuehren('lpadmin', ['-x', name]).catch(() => {});
      rmSync(ordner, { recursive: true, force: true });
    });

    await gekoppeltInEinstellungen();
    await sitzung.warten(async () => (await sitzung.textVon('.druckerliste'))?.includes(name), { was: `${name} in der Liste` });
    await knopfKlicken('.druckerknopf', name);
    await sitzung.warten(async () => (await gelbeMeldung())?.includes(`Drucker „${name}“ gewählt.`), { was: 'die Wahl' });
    assert.deepEqual(JSON.parse(await sitzung.skript('return localStorage.getItem("drucker")')), { address: `win:${name}`, name });

    await knopfKlicken('.zeile button', '🖨 Testdruck');
    const datei = await wartenBis(async () => readdirSync(ordner).find((d) => /^auftrag-\d+\.bin$/.test(d)), { was: 'den Druckauftrag' });
    await sitzung.warten(async () => (await gelbeMeldung())?.includes('Testdruck gedruckt.'), { was: 'die Erfolgsmeldung', grenzeMs: 30000 });
    const bytes = readFileSync(path.join(ordner, datei));
    assert.deepEqual([...bytes.subarray(0, 2)], [0x1b, 0x40]);
    assert.ok(bytes.includes(Buffer.from([0x1b, 0x74, 19])), 'die Codepage dieses PCs ist gewählt');
    assert.ok(bytes.includes(Buffer.from('TESTDRUCK')), 'die Testseite ist angekommen');
    await bildSichern('programm-einstellungen-drucker');
  });

test('Netzwerkdrucker: 127.0.0.1 und der Port von sim/drucker übernehmen, der Testdruck kommt dort an', async (t) => {
  const drucker = await druckerStarten();
  t.after(() => drucker.close());
  await gekoppeltInEinstellungen();
  await sitzung.tippen('input.feld-ip', '127.0.0.1');
  await sitzung.skript('const f = document.querySelector(".netz-eingabe input.feld-port"); f.select(); return null;');
  await sitzung.tippen('.netz-eingabe input.feld-port', String(drucker.port));
  await knopfKlicken('.netz-eingabe button', 'Übernehmen');
  await sitzung.warten(async () => (await gelbeMeldung())?.includes('Drucker „Netzwerkdrucker 127.0.0.1“ gewählt.'), { was: 'die Wahl' });
  assert.deepEqual(JSON.parse(await sitzung.skript('return localStorage.getItem("drucker")')),
    { address: drucker.adresse, name: 'Netzwerkdrucker 127.0.0.1' });
  await knopfKlicken('.zeile button', '🖨 Testdruck');
  await drucker.warteAufAuftraege(1);
  assert.match(drucker.text(0), /TESTDRUCK/);
  await sitzung.warten(async () => (await gelbeMeldung())?.includes('Testdruck gedruckt.'), { was: 'die Erfolgsmeldung', grenzeMs: 30000 });
});

/** Records the default sink's monitor until a sample louder than `schwelle` arrives. */
function mithoeren(schwelle = 300) {
  const parec = spawn('parec', ['-d', '@DEFAULT_MONITOR@', '--format=s16le', '--channels=1', '--rate=44100', '--raw'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  let rest = Buffer.alloc(0);
  const gehoert = new Promise((fertig) => {
    parec.stdout.on('data', (stueck) => {
      const daten = Buffer.concat([rest, stueck]);
      const ganz = daten.length - (daten.length % 2);
      for (let i = 0; i < ganz; i += 2) {
        if (Math.abs(daten.readInt16LE(i)) > schwelle) fertig(true);
      }
      rest = daten.subarray(ganz);
    });
  });
  return { gehoert, beenden: () => parec.kill('SIGTERM') };
}

test('▶ Vorhören ist am Monitor der Audioausgabe zu hören', { skip: !process.env.PULSE_SERVER && 'braucht PulseAudio von scripts/testenv' },
  async (t) => {
    await gekoppeltInEinstellungen();
    const ohr = mithoeren();
    t.after(() => ohr.beenden());
    await knopfKlicken('.ton button', '▶ Vorhören');
    const zeit = new Promise((_, fehler) => setTimeout(() => fehler(new Error('kein Ton am Monitor')), 15000).unref());
    assert.equal(await Promise.race([ohr.gehoert, zeit]), true);
  });

function autostartEintrag() {
  const ordner = path.join(process.env.XDG_CONFIG_HOME ?? path.join(process.env.HOME, '.config'), 'autostart');
  if (!existsSync(ordner)) return null;
  for (const datei of readdirSync(ordner).filter((d) => d.endsWith('.desktop'))) {
    const text = readFileSync(path.join(ordner, datei), 'utf8');
    if (text.includes('--autostart')) return text;
  }
  return null;
}

function autostartAn() {
  const text = autostartEintrag();
  return text != null && !/^Hidden=true$/m.test(text) && !/^X-GNOME-Autostart-enabled=false$/m.test(text);
}

test('Autostart-Schalter schaltet den XDG-Autostart-Eintrag aus und wieder an', async (t) => {
  const probe = await sitzung.hostBefehl('autostart_aktiv');
  if (!probe.ok) {
    t.skip(`das Programm kennt autostart_aktiv noch nicht (${probe.fehler})`);
    return;
  }
  assert.ok(process.env.KELLVIO_TESTENV && process.env.XDG_CONFIG_HOME?.startsWith(process.env.KELLVIO_TESTENV),
    'nur mit dem privaten XDG_CONFIG_HOME von scripts/testenv');
  await gekoppeltInEinstellungen();
  // On Linux the row names the log-in, not Windows: the host says which platform it runs on.
  const zeile = 'Bei der Anmeldung automatisch starten';
  const vorher = await sitzung.warten(async () => {
    const text = await zeilenText(zeile);
    return text && !text.endsWith('…') ? text : undefined;
  }, { was: 'den Autostart-Schalter' });
  const anfang = autostartAn();
  assert.equal(vorher.endsWith('An'), anfang, `Zeile: ${vorher}; Eintrag: ${autostartEintrag()}`);
  for (const soll of [!anfang, anfang]) {
    await inZeileKlicken(zeile, 'button.umschalter');
    await sitzung.warten(async () => (await zeilenText(zeile)).endsWith(soll ? 'An' : 'Aus') || undefined, { was: 'den neuen Zustand' });
    assert.equal(autostartAn(), soll, `Eintrag auf der Platte: ${autostartEintrag()}`);
  }
});

test('„PC vom Restaurant trennen“ führt zum Kopplungsbildschirm und löscht den Schlüssel im Schlüsselbund', async () => {
  await gekoppeltInEinstellungen();
  await knopfKlicken('.einstellungen button.knopf-rot', 'PC vom Restaurant trennen');
  // The program's own yes/no dialog, answered as a person would.
  await sitzung.warten(async () => (await sitzung.rufen('GET', '/alert/text').catch(() => null))?.startsWith('Diesen PC wirklich'),
    { was: 'die Rückfrage' });
  await sitzung.rufen('POST', '/alert/accept', {});
  await sitzung.element('.code-eingabe');
  const schluessel = await sitzung.hostBefehl('geheimnis_lesen', { name: 'geraeteschluessel' });
  assert.equal(schluessel.ok, true);
  assert.equal(schluessel.wert, null);
  assert.equal(await sitzung.skript('return localStorage.getItem("kopplung")'), null);
});
