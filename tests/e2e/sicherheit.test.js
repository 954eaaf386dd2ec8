// Security in the real program: the host answers only the station's own page (not a page it was
// navigated or redirected to, nor a frame), markup from the Service stays text, and the device
// key lives only in the keyring: never in local storage, the program's output or any other file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { sitzungStarten } from './hilfen/webdriver.js';
import { perCodeKoppeln, unbelastet } from './hilfen/station.js';
import { dienstStarten } from '../../sim/dienst/index.js';
import { lieferung } from '../screens/hilfen/bestellungen.js';

const ausfuehren = promisify(execFile);
const NUR_EIGENE = 'Aufruf nur von der kellvio-Oberfläche erlaubt';
const MARKUP = '<img src=x onerror="window.__angriff=1"><script>window.__angriff=2</script><b>fett</b>';

/** A foreign site on loopback: a page, a redirect to it, and one that frames the station. */
async function fremdeSeite() {
  const server = http.createServer((anfrage, antwort) => {
    if (anfrage.url === '/umleitung') {
      antwort.writeHead(302, { location: '/fremd' });
      antwort.end();
      return;
    }
    antwort.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    antwort.end('<!doctype html><title>fremd</title><p>fremd</p>');
  });
  await new Promise((fertig) => server.listen(0, '127.0.0.1', fertig));
  return { basis: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((f) => server.close(f)) };
}

/** What a call to the host from the current document gives: {ok, wert} or {ok: false, fehler}. */
function hostRufen(sitzung) {
  return sitzung.skriptAsync(`const fertig = arguments[0];
    const griff = window.webkit?.messageHandlers?.kellvio;
    if (!griff) { fertig({ ok: false, fehler: 'keine Brücke' }); return; }
    griff.postMessage({ befehl: 'geheimnis_lesen', argumente: { name: 'geraeteschluessel' } })
      .then((wert) => fertig({ ok: true, wert }), (e) => fertig({ ok: false, fehler: String(e && e.message) }));`);
}

test('Sicherheit im Programm: fremde Seiten, Markup, Geräteschlüssel', { timeout: 240000 }, async (t) => {
  const dienst = await dienstStarten({ restaurantName: `Pizzeria ${MARKUP}` });
  const fremd = await fremdeSeite();
  const sitzung = await sitzungStarten();
  t.after(async () => {
    await unbelastet(sitzung).catch(() => {});
    await sitzung.beenden();
    await dienst.close();
    await fremd.close();
  });
  await unbelastet(sitzung);
  await perCodeKoppeln(sitzung, dienst);

  // Markup from the Service in every kind of field: order, restaurant name, a notice.
  const b = dienst.bestellungSenden(lieferung({ customerName: MARKUP, note: MARKUP, street: MARKUP, city: MARKUP,
    items: [{ name: MARKUP, quantity: 1, totalCents: 100, options: [{ name: MARKUP }], note: MARKUP }] }));
  dienst.hinweisSenden(MARKUP);
  await sitzung.element('.popup.hinweisfenster');
  const seite = await sitzung.skript(`return {
    angriff: window.__angriff ?? null,
    elemente: document.querySelectorAll('#app img, #app script, #app b').length,
    text: document.getElementById('app').innerText }`);
  assert.equal(seite.angriff, null, 'no script from the Service ran');
  assert.equal(seite.elemente, 0, 'no element from the Service was made');
  assert.ok(seite.text.includes('<img src=x'), 'the markup shows as text');
  assert.match(await sitzung.textVon('.hinweis-kopf'), new RegExp(`#${b.number}`));

  // The device key: in the keyring, nowhere else.
  const schluessel = (await sitzung.hostBefehl('geheimnis_lesen', { name: 'geraeteschluessel' })).wert;
  assert.equal(typeof schluessel, 'string');
  assert.ok(schluessel.length >= 8);
  const speicher = await sitzung.skript('return JSON.stringify(Object.entries(localStorage))');
  assert.ok(!speicher.includes(schluessel), 'not in local storage');
  assert.ok(!sitzung.treiber.stderrText.includes(schluessel), 'not in the program log');
  assert.ok(!sitzung.treiber.stdoutText.includes(schluessel), 'not in the page console');
  const ordner = [process.env.HOME, process.env.XDG_DATA_HOME, process.env.XDG_CONFIG_HOME, process.env.XDG_CACHE_HOME]
    .filter(Boolean);
  const { stdout: fundstellen } = await ausfuehren('grep', ['-rlaF', '--exclude-dir=keyrings', schluessel, ...ordner])
    .catch((fehler) => ({ stdout: fehler.code === 1 ? '' : `grep: ${fehler.message}` }));
  assert.equal(fundstellen.trim(), '', 'in no file outside the keyring');

  // The own page may call the host; a page navigated or redirected to may not.
  assert.equal((await hostRufen(sitzung)).ok, true);
  // The host may refuse to leave its page at all (then the view stays on it) or the foreign page
  // loads and is refused at the bridge; a foreign page that reaches the host fails either way.
  await sitzung.rufen('POST', '/timeouts', { pageLoad: 10000 });
  for (const ziel of [`${fremd.basis}/fremd`, `${fremd.basis}/umleitung`]) {
    await sitzung.oeffnen(ziel).catch(() => {});
    const url = await sitzung.url();
    if (!url.startsWith(fremd.basis)) {
      assert.ok(url.startsWith('kellvio://app/'), `${ziel}: the view stays on the station (${url})`);
      continue;
    }
    const antwort = await hostRufen(sitzung);
    assert.equal(antwort.ok, false, `${ziel} must not reach the host`);
    assert.ok([NUR_EIGENE, 'keine Brücke'].includes(antwort.fehler), antwort.fehler);
  }

  // A frame with a foreign page inside the station's page never loads it.
  await sitzung.oeffnen('kellvio://app/index.html');
  await sitzung.element('#app');
  const rahmen = await sitzung.skriptAsync(`const fertig = arguments[1];
    const f = document.createElement('iframe');
    f.src = arguments[0];
    f.onload = () => { let url; try { url = f.contentWindow.location.href; } catch { url = 'fremd geladen'; } fertig(url); };
    document.body.append(f);
    setTimeout(() => fertig('kein Laden'), 5000);`, `${fremd.basis}/fremd`);
  assert.notEqual(rahmen, 'fremd geladen', 'the content policy keeps foreign frames out');
});
