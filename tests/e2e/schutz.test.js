// The station stays on its own page and comes back at once when its web process dies; it says in
// its own words why it cannot start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { promisify } from 'node:util';
import { sitzungStarten } from './hilfen/webdriver.js';
import { perCodeKoppeln } from './hilfen/station.js';
import { programmStarten, programmBeenden, fenster, warten } from './hilfen/programm.js';
import { dienstStarten } from '../../sim/dienst/index.js';
import { lieferung } from '../screens/hilfen/bestellungen.js';

const ausfuehren = promisify(execFile);

/** A loopback page that records every request it gets. */
async function fremdeSeite() {
  const anfragen = [];
  const server = http.createServer((anfrage, antwort) => {
    anfragen.push(anfrage.url);
    antwort.end('<p>fremd</p>');
  });
  await new Promise((fertig) => server.listen(0, '127.0.0.1', fertig));
  return { url: `http://127.0.0.1:${server.address().port}`, anfragen, close: () => server.close() };
}

function kinderVon(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').split(' ').filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

/** The program's WebKit web process (the one running the page), by its command name. */
function webProzess(programmPid) {
  return kinderVon(programmPid).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, 'utf8').trim().startsWith('WebKitWebProces');
    } catch {
      return false;
    }
  });
}

test('die Seite lässt sich weder wegnavigieren noch öffnet sie Fenster oder fremde Rahmen', async (t) => {
  const fremd = await fremdeSeite();
  const sitzung = await sitzungStarten();
  t.after(async () => {
    await sitzung.beenden();
    fremd.close();
  });
  const stderr = () => sitzung.treiber.stderrText;

  await sitzung.skript('location.href = arguments[0]; return null;', `${fremd.url}/weg`);
  await sitzung.warten(async () => stderr().includes(`Navigation abgewiesen: ${fremd.url}/weg`), {
    was: 'die abgewiesene Navigation',
  });
  // Script alone cannot open a window; a person's click on a link into a new window asks the host.
  assert.equal(await sitzung.skript('return window.open(arguments[0])', `${fremd.url}/skript`), null);
  await sitzung.skript(
    `const a = document.createElement('a');
     a.id = 'fremder-link'; a.href = arguments[0]; a.target = '_blank'; a.textContent = 'fremd';
     document.body.prepend(a); return null;`,
    `${fremd.url}/fenster`,
  );
  await sitzung.klicken('#fremder-link');
  await sitzung.warten(async () => stderr().includes(`Neues Fenster abgewiesen: ${fremd.url}/fenster`), {
    was: 'das abgewiesene Fenster',
  });
  const rahmenGeladen = await sitzung.skriptAsync(
    `const fertig = arguments[1];
     const rahmen = document.createElement('iframe');
     rahmen.onload = () => fertig(true);
     rahmen.src = arguments[0];
     document.body.append(rahmen);`,
    `${fremd.url}/rahmen`,
  );
  assert.equal(rahmenGeladen, true);

  assert.equal(await sitzung.url(), 'kellvio://app/index.html');
  assert.equal((await sitzung.rufen('GET', '/window/handles')).length, 1);
  assert.deepEqual(fremd.anfragen, [], 'no foreign page was ever fetched');
  assert.equal((await sitzung.hostBefehl('lebenszeichen')).ok, true, 'the bridge still answers');
});

test('ein getöteter Web-Prozess: in Sekunden wieder verbunden, und eine neue Bestellung klingelt',
  { timeout: 120000 }, async (t) => {
    const dienst = await dienstStarten();
    const sitzung = await sitzungStarten();
    t.after(async () => {
      await sitzung.beenden();
      await dienst.close();
    });
    await sitzung.skript('localStorage.clear(); return null;');
    await perCodeKoppeln(sitzung, dienst);
    const verbindungen = dienst.verbindungsZaehler;

    const opfer = webProzess(sitzung.programmPid());
    assert.ok(opfer, 'the web process was found');
    process.kill(opfer, 'SIGKILL');
    const beginn = Date.now();
    await dienst.warteAufVerbindung({ ab: verbindungen, zeit: 15000 });
    const sekunden = (Date.now() - beginn) / 1000;
    assert.ok(sekunden < 10, `wieder verbunden nach ${sekunden} s`);
    assert.match(sitzung.treiber.stderrText, /Oberfläche abgestürzt – wird neu geladen/);

    const marke = dienst.marke();
    const b = dienst.bestellungSenden(lieferung());
    await dienst.warteAufNachricht((n) => n.typ === 'empfangen' && n.orderId === b.id, { ab: marke, zeit: 15000 });
    // The ring is a playback stream of the program at the test environment's sound server.
    await warten(async () => (await ausfuehren('pactl', ['list', 'sink-inputs'])).stdout.includes('kellvio'), {
      was: 'den Alarmton',
    });
  });

test('ohne Anzeige: die Startmeldung in unseren Worten', async () => {
  const umgebung = { ...process.env };
  delete umgebung.DISPLAY;
  delete umgebung.WAYLAND_DISPLAY;
  const programm = programmStarten([], { env: umgebung });
  const { code } = await programm.ende;
  assert.equal(code, 1);
  assert.match(programm.stderr, /^kellvio konnte nicht starten: keine X11-Anzeige erreichbar \(DISPLAY\)$/m);
});

test('auf einem Wayland-Desktop läuft das Programm über X11 (Fenster vorn halten braucht es)', async (t) => {
  const programm = programmStarten([], {
    env: { ...process.env, GDK_BACKEND: 'wayland', WAYLAND_DISPLAY: 'kellvio-kein-wayland' },
  });
  t.after(() => programmBeenden(programm));
  await warten(async () => (await fenster('kellvio')).length > 0, { was: 'das X11-Fenster' });
  assert.equal(programm.kind.exitCode, null, programm.stderr);
});

test('ein Druckername, der kein UTF-8 ist, kommt als Ersatzzeichen an und der Host lebt weiter', async (t) => {
  const cups = process.env.CUPS_SERVER ?? '';
  const testumgebung = process.env.KELLVIO_TESTENV ?? '';
  if (!testumgebung || !cups.startsWith(`${testumgebung}/`)) {
    t.skip('nur mit dem privaten cupsd von scripts/testenv');
    return;
  }
  // "K\xfcche": a Latin-1 name, as an older system or an admin's script may have created it. Node
  // would hand a JS string over as UTF-8, so printf makes the raw byte.
  const lpadmin = (schalter, ...rest) => ausfuehren('sh', ['-c',
    `n="$1"; shift; lpadmin ${schalter} "$(printf 'K\\374che-%s' "$n")" "$@"`, 'sh', String(process.pid), ...rest]);
  await lpadmin('-p', '-E', '-v', 'socket://127.0.0.1:9');
  t.after(() => lpadmin('-x').catch(() => {}));
  const sitzung = await sitzungStarten();
  t.after(() => sitzung.beenden());
  const liste = await sitzung.hostBefehl('drucker_liste');
  assert.equal(liste.ok, true, liste.fehler);
  assert.ok(liste.wert.some((d) => d.name === `K\uFFFDche-${process.pid}`), JSON.stringify(liste.wert));
  assert.equal((await sitzung.hostBefehl('lebenszeichen')).ok, true);
});
