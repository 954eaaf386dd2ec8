// The register link inside the real program, paired with sim/kasse: every finished order is
// booked exactly once, also when the register was off and the program restarted in between.
// The register is paired through the Web UI's own `kassePaaren`, called in the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { laeuft, sitzungStarten, wartenBis } from './hilfen/webdriver.js';
import { perCodeKoppeln, unbelastet } from './hilfen/station.js';
import { dienstStarten } from '../../sim/dienst/index.js';
import { kassenSimulatorStarten } from '../../sim/kasse/index.js';
import { lieferung } from '../screens/hilfen/bestellungen.js';

const ausfuehren = promisify(execFile);

/** Calls one operation of the register link in the page; resolves with {ok, wert} or {ok, fehler}. */
function kasse(sitzung, operation, ...argumente) {
  return sitzung.skriptAsync(
    `const fertig = arguments[arguments.length - 1];
     import('kellvio://app/kasse/index.js')
       .then((m) => m[arguments[0]](...arguments[1]))
       .then((wert) => fertig({ ok: true, wert: wert ?? null }), (e) => fertig({ ok: false, fehler: String(e && e.message) }));`,
    operation,
    argumente,
  );
}

async function oeffnenUndVerbinden(sitzung, dienst) {
  await sitzung.oeffnen(`kellvio://app/index.html?dienst=${encodeURIComponent(dienst.url)}`);
  await sitzung.element('header.kopf .status-punkt.verbunden');
}

/**
 * The program paired with the Service, beside a register showing code 482 915. A test that
 * restarts the program puts the new session into `station.sitzung`, so the clean-up ends that one.
 */
async function gekoppelteStation(t) {
  const station = { dienst: await dienstStarten(), tresilo: await kassenSimulatorStarten({ code: '482915' }) };
  station.sitzung = await sitzungStarten();
  t.after(async () => {
    await unbelastet(station.sitzung).catch(() => {});
    await station.sitzung.beenden();
    await station.tresilo.close();
    await station.dienst.close();
  });
  await unbelastet(station.sitzung);
  await perCodeKoppeln(station.sitzung, station.dienst);
  return station;
}

async function warteschlange(sitzung) {
  return JSON.parse((await sitzung.skript('return localStorage.getItem("tresilo-warteschlange")')) ?? '[]');
}

test('im Programm: fertige Bestellungen landen genau einmal in der Kasse, auch über Abschaltung und Neustart',
  { timeout: 180000 }, async (t) => {
    const station = await gekoppelteStation(t);
    const { dienst, tresilo } = station;
    let { sitzung } = station;

    assert.deepEqual(await kasse(sitzung, 'kassePaaren', tresilo.adresse, '482 915', 'PC Kasse'), { ok: true, wert: null });
    assert.equal(typeof (await sitzung.hostBefehl('geheimnis_lesen', { name: 'tresilo-schluessel' })).wert, 'string',
      'the register key lives in the keyring');
    assert.equal(await sitzung.skript('return localStorage.getItem("geheim:tresilo-schluessel")'), null);
    assert.deepEqual(await kasse(sitzung, 'kassenTest'), { ok: true, wert: 'Verbindung klappt (Tresilo 3.2.1).' });

    const erste = dienst.bestellungSenden(lieferung({ status: 'ANGENOMMEN' }));
    dienst.statusAendern(erste.id, 'ERLEDIGT');
    await tresilo.warteAufBuchungen(1);
    assert.equal(tresilo.gebucht(erste.id), 1);
    const gesendet = tresilo.buchungen[0];
    assert.equal(gesendet.daten.nummer, erste.number);
    assert.match(tresilo.anfragen.at(-1).kopf.authorization, /^Bearer \S+$/);

    await tresilo.ausschalten();
    const drei = [1, 2, 3].map(() => dienst.bestellungSenden(lieferung({ status: 'ANGENOMMEN' })));
    for (const b of drei) dienst.statusAendern(b.id, 'ERLEDIGT');
    await wartenBis(async () => (await warteschlange(sitzung)).length === 3 || undefined, { was: 'drei wartende Buchungen' });
    await wartenBis(async () => (await kasse(sitzung, 'kassenStatus')).wert.fehler != null || undefined,
      { was: 'der Fehler im Kassenstatus' });
    assert.equal((await kasse(sitzung, 'kassenStatus')).wert.fehler,
      'Tresilo ist nicht erreichbar (ist die Kasse eingeschaltet und Tresilo geöffnet?).');

    await sitzung.beenden();
    sitzung = station.sitzung = await sitzungStarten();
    await oeffnenUndVerbinden(sitzung, dienst);
    assert.equal((await warteschlange(sitzung)).length, 3, 'the queue survived the restart');
    await tresilo.einschalten();
    // The start-up run found the register off; the 30-s timer sends them.
    await wartenBis(async () => (await kasse(sitzung, 'kassenStatus')).wert.wartend === 0 || undefined,
      { was: 'die leere Warteschlange', grenzeMs: 60000, schrittMs: 500 });
    for (const b of [erste, ...drei]) assert.equal(tresilo.gebucht(b.id), 1, `order ${b.number} booked once`);
    assert.equal(tresilo.buchungen.filter((b) => b.status === 200).length, 4);
    assert.deepEqual((await kasse(sitzung, 'kassenStatus')).wert, {
      wartend: 0, fehler: null, letzteBuchung: `Bestellung ${drei[2].number} in Tresilo gebucht (Bon 4714).`,
    });
  });

// A quit (SIGTERM, as at a logout) that begins just before an order is finished: a booking that
// started then could reach the register while its answer died with the program, and the stored
// queue would book the order a second time after the restart. No booking starts once the quit has
// begun; the restarted program books it, once.
test('im Programm: eine Buchung, die erst während des Beendens fällig wird, geht nach dem Neustart genau einmal an die Kasse',
  { timeout: 180000 }, async (t) => {
    const station = await gekoppelteStation(t);
    const { dienst, tresilo } = station;
    let { sitzung } = station;
    assert.deepEqual(await kasse(sitzung, 'kassePaaren', tresilo.adresse, '482 915', 'PC Kasse'), { ok: true, wert: null });

    for (const abstand of [0, 20]) {
      const b = dienst.bestellungSenden(lieferung({ status: 'ANGENOMMEN' }));
      await wartenBis(async () => (await sitzung.skript('return document.body.innerText.includes(arguments[0])', `#${b.number} `)) || undefined,
        { was: `die Karte von #${b.number}` });
      const pid = sitzung.programmPid();
      process.kill(pid, 'SIGTERM');
      await new Promise((r) => setTimeout(r, abstand));
      dienst.statusAendern(b.id, 'ERLEDIGT');
      await wartenBis(async () => !laeuft(pid) || undefined, { grenzeMs: 15000, schrittMs: 5, was: 'das Ende des Programms' });
      assert.equal(tresilo.buchungen.filter((x) => x.id === b.id).length, 0, `no booking of #${b.number} during the quit`);

      await sitzung.beenden();
      sitzung = station.sitzung = await sitzungStarten();
      await sitzung.element('header.kopf .status-punkt.verbunden');
      await wartenBis(async () => (await warteschlange(sitzung)).length === 0 && tresilo.gebucht(b.id) > 0 || undefined,
        { was: `die Buchung von #${b.number}`, grenzeMs: 60000, schrittMs: 200 });
      assert.equal(tresilo.buchungen.filter((x) => x.id === b.id).length, 1, `#${b.number} booked once`);
    }
  });

/** The default sink's level in percent, as `pactl` shows it (first channel). */
async function lautstaerke() {
  const { stdout } = await ausfuehren('pactl', ['get-sink-volume', '@DEFAULT_SINK@']);
  return Number(stdout.match(/(\d+)%/)[1]);
}

// The restart after an update takes the orderly quit path: the booking whose answer is still on
// its way is awaited (its answer would die with an immediate restart, and the stored queue would
// send it again: a second booking), and the system volume an alarm raised goes back before the
// new program image starts (else its next alarm would save the raised level as the original).
test('im Programm: der Neustart nach einem Update wartet die laufende Buchung ab und stellt die Lautstärke zurück',
  { timeout: 180000 }, async (t) => {
    const station = await gekoppelteStation(t);
    const { dienst, tresilo } = station;
    let { sitzung } = station;
    assert.deepEqual(await kasse(sitzung, 'kassePaaren', tresilo.adresse, '482 915', 'PC Kasse'), { ok: true, wert: null });
    await ausfuehren('pactl', ['set-sink-volume', '@DEFAULT_SINK@', '30%']);
    t.after(() => ausfuehren('pactl', ['set-sink-volume', '@DEFAULT_SINK@', '100%']));

    // A new order rings and lifts the volume; a finished one is being booked, its answer slow.
    const klingelt = dienst.bestellungSenden(lieferung());
    await wartenBis(async () => (await lautstaerke()) > 30 || undefined, { was: 'die angehobene Lautstärke' });
    tresilo.langsamMs = 2000;
    tresilo.setze({ buchung: 'langsam' });
    const b = dienst.bestellungSenden(lieferung({ status: 'ANGENOMMEN' }));
    dienst.statusAendern(b.id, 'ERLEDIGT');
    await wartenBis(async () => tresilo.buchungen.some((x) => x.id === b.id) || undefined, { was: 'die laufende Buchung' });
    tresilo.setze({ buchung: 'gebucht' });

    const verbindungen = dienst.marke();
    assert.equal((await sitzung.hostBefehl('neu_starten')).ok, true);
    // The old image is gone once its socket to the Service closes; the ringing order is declined
    // meanwhile, so the new image has nothing to ring for and the volume stays where the quit put it.
    await dienst.warteAufTrennung({ zeit: 20000 });
    dienst.statusAendern(klingelt.id, 'ABGELEHNT');
    assert.equal(await lautstaerke(), 30, 'the volume the alarm raised is back');
    await dienst.warteAufNachricht((n) => n.typ === 'heartbeat', { ab: verbindungen, zeit: 60000 });

    await sitzung.beenden();
    sitzung = station.sitzung = await sitzungStarten();
    await sitzung.element('header.kopf .status-punkt.verbunden');
    await wartenBis(async () => (await warteschlange(sitzung)).length === 0 || undefined,
      { was: 'die leere Warteschlange', grenzeMs: 60000, schrittMs: 200 });
    assert.equal(tresilo.buchungen.filter((x) => x.id === b.id).length, 1, `#${b.number} booked once`);
  });
