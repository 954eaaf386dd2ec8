// A small W3C WebDriver client for WebKitWebDriver driving the real kellvio program.
import { spawn } from 'node:child_process';
import net from 'node:net';
import { readFileSync } from 'node:fs';
import path from 'node:path';

export const programmPfad = path.join(process.env.KELLVIO_BUILD ?? path.resolve('build'), 'kellvio');

export async function freierPort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function wartenBis(bedingung, { grenzeMs = 20000, schrittMs = 100, was = 'Bedingung' } = {}) {
  const ende = Date.now() + grenzeMs;
  for (;;) {
    const ergebnis = await bedingung().catch(() => undefined);
    if (ergebnis) return ergebnis;
    if (Date.now() > ende) throw new Error(`Zeitüberschreitung beim Warten auf ${was}`);
    await new Promise((r) => setTimeout(r, schrittMs));
  }
}

function kinderVon(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').split(' ').filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

/** True while the process exists. */
export function laeuft(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

export class Sitzung {
  /** @param {string} basis  @param {string} id  @param {import('node:child_process').ChildProcess} treiber */
  constructor(basis, id, treiber) {
    this.basis = basis;
    this.id = id;
    this.treiber = treiber;
  }

  /** One WebDriver request within this session; resolves with its `value`. */
  async rufen(methode, pfad, koerper) {
    const antwort = await fetch(`${this.basis}/session/${this.id}${pfad}`, {
      method: methode,
      headers: { 'content-type': 'application/json' },
      body: koerper === undefined ? undefined : JSON.stringify(koerper),
    });
    const daten = await antwort.json();
    if (!antwort.ok) throw new Error(`WebDriver ${pfad}: ${daten.value?.error} ${daten.value?.message}`);
    return daten.value;
  }

  /** Runs a function body in the page; `arguments` are passed as in WebDriver. */
  skript(koerper, ...args) {
    return this.rufen('POST', '/execute/sync', { script: koerper, args });
  }

  /** Runs an async function body; it must call arguments[arguments.length - 1](result). */
  skriptAsync(koerper, ...args) {
    return this.rufen('POST', '/execute/async', { script: koerper, args });
  }

  url() {
    return this.rufen('GET', '/url');
  }

  /** Navigates the program's view to a URL. */
  oeffnen(url) {
    return this.rufen('POST', '/url', { url });
  }

  /** The id of the first displayed element matching the CSS selector, waiting until there is one. */
  async element(css) {
    const gefunden = await this.warten(async () => {
      const e = await this.rufen('POST', '/element', { using: 'css selector', value: css });
      return (await this.rufen('GET', `/element/${Object.values(e)[0]}/displayed`)) ? e : undefined;
    }, { was: css });
    return Object.values(gefunden)[0];
  }

  /**
   * A trusted click, as a person's. A render may replace the element between finding and
   * clicking it (a ringing pop-up redraws); then the click goes to the element that stands there now.
   */
  async klicken(css) {
    for (let versuch = 1; ; versuch++) {
      try {
        return await this.rufen('POST', `/element/${await this.element(css)}/click`, {});
      } catch (fehler) {
        if (versuch >= 20 || !String(fehler.message).includes('stale element reference')) throw fehler;
      }
    }
  }

  /** Trusted key presses into the element. */
  async tippen(css, text) {
    return this.rufen('POST', `/element/${await this.element(css)}/value`, { text });
  }

  textVon(css) {
    return this.skript('return document.querySelector(arguments[0])?.innerText ?? null', css);
  }

  /** PNG bytes of the view. */
  async bildschirmfoto() {
    return Buffer.from(await this.rufen('GET', '/screenshot'), 'base64');
  }

  /** Calls a host command through the page's own bridge and returns {ok, wert|fehler}. */
  hostBefehl(befehl, argumente = {}) {
    return this.skriptAsync(
      `const fertig = arguments[2];
       window.webkit.messageHandlers.kellvio.postMessage({befehl: arguments[0], argumente: arguments[1]})
         .then((wert) => fertig({ok: true, wert}), (e) => fertig({ok: false, fehler: String(e && e.message)}));`,
      befehl,
      argumente,
    );
  }

  warten(bedingung, optionen) {
    return wartenBis(bedingung, optionen);
  }

  /** Process id of the program the driver started. */
  programmPid() {
    return kinderVon(this.treiber.pid)[0];
  }

  /** Ends the session, the driver and the program it started, and waits until all are gone. */
  async beenden() {
    const programme = kinderVon(this.treiber.pid);
    await fetch(`${this.basis}/session/${this.id}`, { method: 'DELETE' }).catch(() => {});
    this.treiber.kill('SIGTERM');
    await new Promise((r) => (this.treiber.exitCode !== null ? r() : this.treiber.once('exit', r)));
    for (const pid of programme) {
      await wartenBis(async () => !laeuft(pid), { grenzeMs: 5000, was: `Ende von ${pid}` }).catch(() => {
        process.kill(pid, 'SIGKILL');
      });
    }
  }
}

/**
 * Starts WebKitWebDriver and a session with the real program (--automation, allowed by the
 * environment variable only the harness sets). Resolves when the Web UI page is loaded.
 */
export async function sitzungStarten({ umgebung = {}, argumente = [], programm = programmPfad } = {}) {
  const port = await freierPort();
  const treiber = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, KELLVIO_AUTOMATION_ERLAUBT: '1', ...umgebung },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  // The program's log (standard error) and, under automation, the page's console (standard output).
  treiber.stderrText = '';
  treiber.stderr.on('data', (d) => (treiber.stderrText += d));
  treiber.stdoutText = '';
  treiber.stdout.on('data', (d) => (treiber.stdoutText += d));
  const basis = `http://127.0.0.1:${port}`;
  await wartenBis(async () => (await fetch(`${basis}/status`)).ok, { was: 'WebKitWebDriver' });
  const antwort = await fetch(`${basis}/session`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: programm, args: ['--automation', ...argumente] },
        },
      },
    }),
  });
  const daten = await antwort.json();
  if (!antwort.ok) {
    treiber.kill('SIGTERM');
    throw new Error(`Sitzung startet nicht: ${JSON.stringify(daten)} ${treiber.stderrText}`);
  }
  const sitzung = new Sitzung(basis, daten.value.sessionId, treiber);
  // A program that never shows its page must not leave the driver running behind the test.
  await sitzung.warten(async () => (await sitzung.url()).startsWith('kellvio://app/'), { was: 'die Seite' })
    .catch(async (fehler) => {
      await sitzung.beenden();
      throw fehler;
    });
  return sitzung;
}
