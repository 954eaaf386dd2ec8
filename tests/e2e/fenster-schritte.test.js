// Each step that brings a minimised ringing window back, shown to work on its own under GNOME on
// Xorg (mutter): the program is started with one step only (KELLVIO_FENSTER_SCHRITTE), and the
// window manager's answer is what counts. The later steps are there for window managers that
// refuse the earlier ones; here they must hold when they are all there is.
import { after, before, describe, test } from 'node:test';
import { sitzungStarten, wartenBis } from './hilfen/webdriver.js';
import { perCodeKoppeln, unbelastet } from './hilfen/station.js';
import { desktopStarten, fensterSicht, verwalteteFenster } from './hilfen/desktop.js';
import { dienstStarten } from '../../sim/dienst/index.js';
import { lieferung } from '../screens/hilfen/bestellungen.js';

describe('Die Schritte zum Hervorholen unter mutter (GNOME auf Xorg)', () => {
  let desktop;
  let dienst;

  before(async () => {
    desktop = await desktopStarten('mutter');
    dienst = await dienstStarten();
  });

  after(async () => {
    await dienst?.close();
    await desktop?.stoppen();
  });

  /** The program with only `schritte`, paired, its window minimised and a new order ringing. */
  async function minimiertKlingeln(schritte) {
    const sitzung = await sitzungStarten({ umgebung: { ...desktop.umgebung, KELLVIO_FENSTER_SCHRITTE: schritte } });
    try {
      await sitzung.oeffnen('kellvio://app/index.html');
      await unbelastet(sitzung);
      await perCodeKoppeln(sitzung, dienst);
      const [haupt] = await wartenBis(async () => {
        const ids = await verwalteteFenster(desktop, 'kellvio');
        return ids.length === 1 ? ids : undefined;
      }, { was: 'das Hauptfenster' });
      await desktop.x('xdotool', 'windowminimize', String(haupt));
      await wartenBis(async () => (await fensterSicht(desktop, haupt)).minimiert, { was: 'das Minimieren' });
      const bestellung = dienst.bestellungSenden(lieferung());
      await sitzung.element('.popup.hinweisfenster');
      return { sitzung, haupt, bestellung };
    } catch (fehler) {
      await sitzung.beenden();
      throw fehler;
    }
  }

  async function annehmenUndBeenden({ sitzung, bestellung }) {
    try {
      await sitzung.klicken('.hinweis-kasten .knopf-gruen');
      await dienst.warteAufNachricht((n) => n.typ === 'status' && n.orderId === bestellung.id, { zeit: 15000 });
    } finally {
      await sitzung.beenden();
    }
  }

  // Each step alone, the others switched off: the window manager must bring the minimised window
  // back for it, visible, on top and active.
  for (const [schritte, was] of [
    ['1', 'das Zeigen, Wiederherstellen und Vorholen'],
    ['2', 'die Aktivierung wie von einem Pager'],
    ['3', 'das neue Zeigen'],
  ]) {
    test(`${was} allein holt das minimierte Fenster vorne, oben und aktiv zurück`, async () => {
      const lauf = await minimiertKlingeln(schritte);
      try {
        await wartenBis(async () => {
          const s = await fensterSicht(desktop, lauf.haupt);
          return s.sichtbar && !s.minimiert && s.oben && s.aktiv;
        }, { was: `das Fenster vorne, oben und aktiv (Schritt ${schritte})`, grenzeMs: 15000 });
      } finally {
        await annehmenUndBeenden(lauf);
      }
    });
  }
});
