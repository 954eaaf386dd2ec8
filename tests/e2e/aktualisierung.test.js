// Self-update of the real program: an older-numbered twin installed in a temporary folder meets
// every fault of the update server without its file changing and without a partial download left
// beside it (and keeps taking orders while a download hangs), refuses a signed older release and
// another platform's build, then updates itself to this build and comes back with the new
// version, paired and connected, prints the receipt it had queued, and leaves no zombie behind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync,
  writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { programmPfad, sitzungStarten } from './hilfen/webdriver.js';
import { perCodeKoppeln } from './hilfen/station.js';
import { dienstStarten } from '../../sim/dienst/index.js';
import { aktualisierungsServerStarten } from '../../sim/aktualisierung/index.js';
import { druckerStarten } from '../../sim/drucker/index.js';
import { lieferung } from '../screens/hilfen/bestellungen.js';

const bauordner = path.dirname(programmPfad);

function neueVersion() {
  const kopf = readFileSync(path.join(bauordner, 'generiert', 'version.hpp'), 'utf8');
  return kopf.match(/programmVersion = "([^"]+)"/)[1];
}

/**
 * A throwaway minisign key pair (the program trusts it through the harness-only setting) and
 * signatures of `datei` with the given trusted comments, as the release script signs.
 */
function signieren(ordner, datei, kommentare) {
  const oeffentlich = path.join(ordner, 'test.pub');
  const geheim = path.join(ordner, 'test.key');
  const signatur = path.join(ordner, 'kellvio.minisig');
  execFileSync('minisign', ['-G', '-W', '-p', oeffentlich, '-s', geheim], { stdio: 'ignore' });
  const signaturen = kommentare.map((kommentar) => {
    execFileSync('minisign', ['-S', '-s', geheim, '-m', datei, '-x', signatur, '-t', kommentar], { stdio: 'ignore' });
    return readFileSync(signatur, 'utf8');
  });
  return { schluessel: readFileSync(oeffentlich).toString('base64'), signaturen };
}

/** The pids of every child of `pid`, whichever of its threads spawned it, zombies included. */
function kinder(pid) {
  return readdirSync('/proc').filter((n) => /^\d+$/.test(n)).filter((kind) => {
    try {
      const stat = readFileSync(`/proc/${kind}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid;
    } catch {
      return false;
    }
  });
}

/** Runs a function of a Web UI module inside the page and returns its result. */
function modulRufen(sitzung, modul, ausdruck) {
  return sitzung.skriptAsync(
    `const fertig = arguments[0];
     import('/${modul}').then((m) => ${ausdruck}).then((w) => fertig(w ?? null), (e) => fertig('FEHLER ' + e));`);
}

const zustand = (sitzung, feld) => modulRufen(sitzung, 'station/zustand.js', `m.stationsZustand.${feld}`);

const leisten = (sitzung) => sitzung.skript(
  'return [...document.querySelectorAll(".warnleiste")].map((l) => l.textContent).join("\\n")');

async function knopfKlicken(sitzung, text) {
  const e = await sitzung.rufen('POST', '/element', { using: 'xpath', value: `//button[text()='${text}']` });
  await sitzung.rufen('POST', `/element/${Object.values(e)[0]}/click`, {});
}

const jetztAktualisieren = (sitzung) => knopfKlicken(sitzung, 'Jetzt aktualisieren');

test('Selbstaktualisierung: Fehler lassen die Datei unberührt, dann kommt die neue Version', { timeout: 300000 },
  async (t) => {
    const ordner = mkdtempSync(path.join(os.tmpdir(), 'kellvio-aktualisierung-'));
    const programmOrdner = path.join(ordner, 'Mein kellvio');
    mkdirSync(programmOrdner);
    const installiert = path.join(programmOrdner, 'kellvio');
    copyFileSync(path.join(bauordner, 'kellvio_vorgaenger'), installiert);
    const alteBytes = readFileSync(installiert);
    const version = neueVersion();
    const artefakt = readFileSync(programmPfad);
    const { schluessel, signaturen: [signatur, rueckschritt, fremdePlattform] } = signieren(ordner, programmPfad,
      [`kellvio ${version} linux-x86_64`, 'kellvio 0.0.1 linux-x86_64', `kellvio ${version} linux-aarch64`]);
    const server = await aktualisierungsServerStarten({ artefakt, signatur, version });
    // A quit during an earlier download left this; the start clears it.
    writeFileSync(path.join(programmOrdner, '.kellvio-update-Ab12Cd'), 'halb geladen');
    const dienst = await dienstStarten();
    const drucker = await druckerStarten({ zustand: 'verweigert' });
    const sitzung = await sitzungStarten({
      programm: installiert,
      umgebung: {
        KELLVIO_TEST_UPDATE_MANIFEST: server.manifestAdresse,
        KELLVIO_TEST_UPDATE_SCHLUESSEL: schluessel,
        KELLVIO_TEST_UPDATE_ZERTIFIKAT: server.zertifikatPfad,
        // Small limits, so the endless and the dripping download end in seconds; the real
        // artefact still fits both.
        KELLVIO_TEST_UPDATE_HOECHSTBYTES: String(artefakt.length * 2),
        KELLVIO_TEST_UPDATE_FRIST_MS: '20000',
      },
    });
    t.after(async () => {
      await sitzung.beenden();
      execFileSync('secret-tool', ['clear', 'name', 'geraeteschluessel', 'service', 'kellvio']);
      await dienst.close();
      await drucker.close();
      await server.beenden();
      rmSync(ordner, { recursive: true, force: true });
    });

    await sitzung.skript('localStorage.clear(); localStorage.setItem("drucker", arguments[0]); return null;',
      JSON.stringify({ address: drucker.adresse, name: 'Theke' }));
    await perCodeKoppeln(sitzung, dienst);
    assert.equal((await sitzung.hostBefehl('app_version')).wert, '0.0.0');
    assert.deepEqual(readdirSync(programmOrdner), ['kellvio'], 'the leftover download is gone');

    // A receipt the printer refuses stays queued; it must come out after the update.
    const bestellung = lieferung({ status: 'ANGENOMMEN' });
    await sitzung.skriptAsync(`const fertig = arguments[1];
      import('/druck/warteschlange.js').then((m) => m.bonsEinreihen(arguments[0], 'Pizzeria Bella Napoli',
        { printsEnabled: true, copies: 1, paperWidth: 80 }, ['theke'])).then(() => fertig(null));`, bestellung);
    await sitzung.warten(async () => (await sitzung.skript('return localStorage.getItem("druckwarteschlange")'))
      ?.includes(bestellung.id), { was: 'den gesicherten Bon' });

    const pruefen = () => modulRufen(sitzung, 'aktualisierung/index.js', 'm.updatePruefen(true)');
    const meldung = (muster) => sitzung.warten(async () => {
      const text = await zustand(sitzung, 'meldung');
      return muster.test(text ?? '') ? text : undefined;
    }, { grenzeMs: 60000, was: String(muster) });

    server.fehlerSetzen('plattform');
    await pruefen();
    assert.equal(await meldung(/^Update-Prüfung fehlgeschlagen/),
      'Update-Prüfung fehlgeschlagen: Das Update-Manifest hat keinen Eintrag für linux-x86_64');
    server.fehlerSetzen('version', { version: '0.0.0' });
    await pruefen();
    await meldung(/^Die App ist aktuell\.$/);
    assert.equal(await zustand(sitzung, 'update'), null);

    // The signature travels with the manifest, so those faults are on before the check; a hanging
    // server only after it, so that the check itself still gets its answer. A rollback and another
    // platform's build are genuine signatures of the maker whose trusted comment names something
    // else than the offer.
    const signiertFuer = { rueckschritt, 'fremde-plattform': fremdePlattform };
    const erwartet = {
      endlos: /größer als erlaubt/,
      tropft: /dauerte länger als erlaubt/,
      rueckschritt: /signiert ist „kellvio 0\.0\.1 linux-x86_64“/,
      'fremde-plattform': /linux-aarch64/,
    };
    for (const fall of ['signatur', 'schluesselkennung', 'abgeschnitten', 'nicht-gefunden', 'endlos', 'tropft',
      'rueckschritt', 'fremde-plattform', 'haengt']) {
      const fehler = fall in signiertFuer ? null : fall;
      server.angebot.signatur = signiertFuer[fall] ?? signatur;
      server.fehlerSetzen(fehler === 'haengt' ? null : fehler);
      await pruefen();
      assert.equal(await zustand(sitzung, 'update?.version'), version, fall);
      assert.match(await leisten(sitzung),
        new RegExp(`Neue Version ${version.replaceAll('.', '\\.')} verfügbar\\. Dauert etwa eine Minute`));
      server.fehlerSetzen(fehler);
      await jetztAktualisieren(sitzung);
      if (fehler === 'haengt') {
        // While it installs only the progress banner shows, not the offer.
        const text = await sitzung.warten(async () => {
          const t = await leisten(sitzung);
          return t.includes('Update wird installiert …') ? t : undefined;
        }, { was: '„Update wird installiert …“' });
        assert.doesNotMatch(text, /Neue Version/);
        // The download runs off the main thread: an order arriving meanwhile is taken and shown.
        const marke = dienst.marke();
        const neu = dienst.bestellungSenden(lieferung());
        await dienst.warteAufNachricht((n) => n.typ === 'empfangen', { ab: marke });
        await sitzung.element('.popup.hinweisfenster');
        assert.match(await sitzung.textVon('.hinweis-kopf'), new RegExp(`#${neu.number}`));
        assert.equal(await zustand(sitzung, 'updateLaeuft'), true, 'the download still hangs meanwhile');
      }
      // The click sets updateLaeuft at once; the failure clears it and shows its message together.
      await sitzung.warten(async () => (await zustand(sitzung, 'updateLaeuft')) === false,
        { grenzeMs: 60000, was: `das Ende der Installation (${fall})` });
      const text = await zustand(sitzung, 'meldung');
      t.diagnostic(`${fall}: ${text}`);
      assert.match(text, /^Update fehlgeschlagen: /, fall);
      if (erwartet[fall]) assert.match(text, erwartet[fall], fall);
      assert.equal(await zustand(sitzung, 'update?.version'), version, `${fall}: the banner offers again`);
      assert.ok(readFileSync(installiert).equals(alteBytes), `${fall}: the installed file is unchanged`);
      assert.deepEqual(readdirSync(programmOrdner), ['kellvio'], `${fall}: no partial download is left`);
    }

    server.angebot.signatur = signatur;
    server.fehlerSetzen(null);
    await pruefen();
    // The last failure's message re-renders the screen when it goes; the clicks below wait for
    // that, so the buttons they find are the ones they click.
    await sitzung.warten(async () => (await zustand(sitzung, 'meldung')) == null,
      { grenzeMs: 20000, was: 'das Ende der letzten Meldung' });
    const programm = sitzung.programmPid();
    const alteKinder = kinder(programm);
    assert.ok(alteKinder.length > 0, 'the web processes of the old program are found');
    const marke = dienst.empfangen.length;
    // The order from above still waits: its pop-up is put aside, and the station asks first.
    await knopfKlicken(sitzung, 'Alle Details ansehen (Ton läuft weiter)');
    const beginn = Date.now();
    await jetztAktualisieren(sitzung);
    assert.equal(await sitzung.rufen('GET', '/alert/text'),
      'Es gibt noch neue Bestellungen. Trotzdem jetzt aktualisieren? Die App startet dabei neu.');
    await sitzung.rufen('POST', '/alert/accept', {});
    const herzschlag = await dienst.warteAufNachricht(
      (n) => n.typ === 'heartbeat' && n.appVersion === `win-${version}`, { ab: marke, zeit: 120000 });
    t.diagnostic(`„Jetzt aktualisieren“ bis zum ersten Herzschlag der neuen Version: ${Date.now() - beginn} ms`);
    assert.ok(herzschlag);
    assert.ok(readFileSync(installiert).equals(readFileSync(programmPfad)), 'the new build replaced the file');
    // The old image's web and network processes end with their sockets and are reaped, not left
    // behind as zombies of the new one.
    assert.equal(readlinkSync(`/proc/${programm}/exe`), installiert, 'restarted in place');
    await sitzung.warten(async () => alteKinder.every((pid) => !existsSync(`/proc/${pid}`)),
      { was: `das Ende der alten Kindprozesse ${alteKinder.join(', ')}` });

    await drucker.setzeZustand('bereit');
    await drucker.warteAufAuftraege(1);
    assert.match(drucker.text(0), new RegExp(`${bestellung.number}`), 'the queued receipt survived the restart');
  });
