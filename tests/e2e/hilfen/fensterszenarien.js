// The ringing window's scenarios under one desktop's window manager: the desktop gets a private
// test environment of its own (scripts/testenv, KELLVIO_DESKTOP) and one program, and every
// scenario is judged by what the window manager reports, not by what the program asked for.
// One test file per desktop (tests/e2e/fenster-*.test.js) calls these.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { sitzungStarten, wartenBis } from './webdriver.js';
import { programmBeenden, programmStarten } from './programm.js';
import { perCodeKoppeln } from './station.js';
import { desktopStarten, fensterSicht, geometrieLesen, trayKlicken, verwalteteFenster } from './desktop.js';
import { dienstStarten } from '../../../sim/dienst/index.js';
import { lieferung } from '../../screens/hilfen/bestellungen.js';

// On top of the others: last in the stacking order, where the window manager keeps that list.
const zuoberst = (sicht, id) => sicht.stapel.length === 0 || sicht.stapel.at(-1) === id;

/** The scenarios under the desktop `name` (see DESKTOPS in desktop.js). */
export function fensterSzenarien(name) {
  describe(`Fenster unter ${name}`, () => {
    let desktop;
    let dienst;
    let sitzung;
    let haupt;

    const sicht = () => fensterSicht(desktop, haupt);
    // A step that gives up says what the window manager last reported.
    async function wartenAuf(was, bedingung) {
      let zuletzt;
      return wartenBis(async () => bedingung((zuletzt = await sicht())), { was: `${was} (${name})`, grenzeMs: 15000 })
        .catch((fehler) => {
          const bericht = { ...zuletzt, haupt };
          delete bericht.geometrie;
          fehler.message += ` – zuletzt: ${JSON.stringify(bericht)}`;
          throw fehler;
        });
    }

    before(async () => {
      desktop = await desktopStarten(name);
      dienst = await dienstStarten();
      sitzung = await sitzungStarten({ umgebung: desktop.umgebung });
      await perCodeKoppeln(sitzung, dienst);
      [haupt] = await wartenBis(async () => {
        const ids = await verwalteteFenster(desktop, 'kellvio');
        return ids.length === 1 ? ids : undefined;
      }, { was: 'das Hauptfenster' });
    });

    after(async () => {
      await sitzung?.beenden();
      await dienst?.close();
      await desktop?.stoppen();
    });

    async function neueBestellungKlingelt() {
      const b = dienst.bestellungSenden(lieferung());
      await sitzung.element('.popup.hinweisfenster');
      await wartenAuf('das Fenster vorne, oben und aktiv', (s) =>
        s.sichtbar && !s.minimiert && s.oben && s.aktiv && zuoberst(s, haupt));
      return b;
    }

    async function annehmen(b) {
      await sitzung.klicken('.hinweis-kasten .knopf-gruen');
      await dienst.warteAufNachricht((n) => n.typ === 'status' && n.orderId === b.id, { zeit: 15000 });
      await wartenAuf('das Freigeben nach „Annehmen“', (s) => !s.oben);
    }

    test('das erste Fenster passt auf den Bildschirm', async () => {
      const fenster = geometrieLesen((await sicht()).geometrie);
      const wurzel = geometrieLesen(await desktop.x('xwininfo', '-root'));
      assert.ok(fenster.x >= 0 && fenster.y >= 0 && fenster.x + fenster.breite <= wurzel.breite
        && fenster.y + fenster.hoehe <= wurzel.hoehe, `${JSON.stringify(fenster)} in ${JSON.stringify(wurzel)}`);
    });

    test('mit „Schließen“ versteckt, dann eine neue Bestellung: vorne, oben, aktiv; nach „Annehmen“ freigegeben', async () => {
      await desktop.x('wmctrl', '-i', '-c', `0x${haupt.toString(16)}`);
      await wartenAuf('das Verstecken', (s) => !s.sichtbar);
      await annehmen(await neueBestellungKlingelt());
    });

    test('minimiert, dann eine neue Bestellung: vorne, oben, aktiv', async () => {
      await desktop.x('xdotool', 'windowminimize', String(haupt));
      await wartenAuf('das Minimieren', (s) => s.minimiert || !s.sichtbar);
      await annehmen(await neueBestellungKlingelt());
    });

    test('„immer oben“ von außen genommen: der nächste Schritt des Klingelns setzt es wieder', async () => {
      const b = await neueBestellungKlingelt();
      // The ringing's own steps (half a second after the start, then every 3 s) may put it back
      // before anyone looks: take it away until the window manager reports it gone once.
      await wartenBis(async () => {
        await desktop.x('wmctrl', '-i', '-r', `0x${haupt.toString(16)}`, '-b', 'remove,above');
        return !(await sicht()).oben;
      }, { was: `das Wegnehmen von außen (${name})`, grenzeMs: 15000 });
      await wartenAuf('„oben“ zurück', (s) => s.oben);
      await annehmen(b);
    });

    test('die Rückfrage von „Beenden …“ steht über dem klingelnden Fenster und nimmt einen echten Klick', async () => {
      const b = await neueBestellungKlingelt();
      await trayKlicken(desktop, sitzung.programmPid(), 'Beenden …');
      const [frage] = await wartenBis(async () => {
        const ids = await verwalteteFenster(desktop, 'kellvio beenden');
        return ids.length === 1 ? ids : undefined;
      }, { was: `die Rückfrage (${name})` });
      const frageSicht = await wartenBis(async () => {
        const s = await fensterSicht(desktop, frage);
        return s.sichtbar && (s.stapel.length === 0 || s.stapel.indexOf(frage) > s.stapel.indexOf(haupt)) ? s : undefined;
      }, { was: `die Rückfrage über dem Hauptfenster (${name})` });
      assert.equal(frageSicht.transientFuer, haupt, 'die Rückfrage gehört zum Hauptfenster');

      // "Abbrechen" is the left of the two buttons that span the dialog's bottom edge.
      const g = geometrieLesen(frageSicht.geometrie);
      await desktop.x('xdotool', 'mousemove', String(g.x + Math.round(g.breite / 4)), String(g.y + g.hoehe - 18),
        'click', '1');
      await wartenBis(async () => (await verwalteteFenster(desktop, 'kellvio beenden')).length === 0,
        { was: `das Ende der Rückfrage nach dem Klick (${name})` });
      assert.equal((await sitzung.hostBefehl('lebenszeichen')).ok, true, 'das Programm läuft weiter');
      await annehmen(b);
    });
  });
}

// GNOME without the AppIndicator extension shows no tray icon: a window hidden "to the tray" could
// not be found again. There closing minimises, and starting the program again shows it.
export function ohneTrayhostSzenario() {
    describe('ohne Tray-Host (GNOME ohne Erweiterung)', () => {
    let desktop;
    const laufende = [];
    before(async () => {
      desktop = await desktopStarten('mutter', { trayhost: false });
    });
    after(async () => {
      await Promise.all(laufende.map(programmBeenden));
      await desktop?.stoppen();
    });

    test('„Schließen“ minimiert, ein zweiter Start zeigt das laufende Fenster', async () => {
      const env = { ...process.env, ...desktop.umgebung };
      const erstes = programmStarten([], { env });
      laufende.push(erstes);
      const [haupt] = await wartenBis(async () => {
        const ids = await verwalteteFenster(desktop, 'kellvio');
        return ids.length === 1 ? ids : undefined;
      }, { was: 'das Hauptfenster' });
      await desktop.x('wmctrl', '-i', '-c', `0x${haupt.toString(16)}`);
      await wartenBis(async () => (await fensterSicht(desktop, haupt)).minimiert, { was: 'das Minimieren' });
      assert.deepEqual(await verwalteteFenster(desktop, 'kellvio'), [haupt], 'in der Fensterliste geblieben');

      const zweites = programmStarten([], { env });
      assert.deepEqual(await zweites.ende, { code: 0, signal: null });
      await wartenBis(async () => {
        const s = await fensterSicht(desktop, haupt);
        return s.sichtbar && !s.minimiert && s.aktiv;
      }, { was: 'das laufende Fenster vorne' });
      assert.equal(erstes.kind.exitCode, null, 'das erste Programm läuft weiter');
    });
  });
}
