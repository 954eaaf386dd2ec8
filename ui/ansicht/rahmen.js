// The renderer behind `neuZeichnen`: draws the application area from `stationsZustand`. Parts
// that did not change stay the elements they are (see `Vorrat`). The new view is built
// completely before the page changes, so a screen that fails to build leaves the last good view
// standing instead of an empty window.

import { umgebung } from '../station/umgebung.js';
import { istGekoppelt, neuZeichnen, popupBestellung, stationsZustand } from '../station/zustand.js';
import { kopfleisteBauen } from './kopfleiste.js';
import { warnleistenBauen } from './warnleisten.js';
import { einstellungenBauen } from './einstellungen.js';
import { kopplungsBildschirmBauen } from './kopplungsbildschirm.js';
import { bestellansichtBauen } from './bestellansicht.js';
import {
  erinnerungsfensterBauen,
  fahrerWahlBauen,
  fahrerWahlEingaben,
  hinweisfensterBauen,
  hinweisfensterEingaben,
} from './fenster.js';
import { Vorrat, kinderAbgleichen } from './vorrat.js';

const EINGABEN = new Set(['INPUT', 'SELECT', 'TEXTAREA']);

// Scroll containers whose position survives a render (the settings, the order list, the detail
// pane, and the whole content in narrow windows). A kept container keeps it by itself; a rebuilt
// one gets it back. A container that belongs to one order (the detail pane) keeps it only while
// that order is shown: another order starts at the top.
const SCROLLBEREICHE = ['.einstellungen', '.inhalt', '.liste', '.detail'];

function scrollMerken(app) {
  return SCROLLBEREICHE.map((auswahl) => {
    const bereich = app.querySelector(auswahl);
    return bereich && { auswahl, bereich, oben: bereich.scrollTop, bestellung: bereich.dataset.bestellung ?? null };
  }).filter(Boolean);
}

function scrollSetzen(app, gemerkt) {
  for (const { auswahl, bereich: alt, oben, bestellung } of gemerkt) {
    const bereich = app.querySelector(auswahl);
    if (bereich && bereich !== alt && (bereich.dataset.bestellung ?? null) === bestellung) bereich.scrollTop = oben;
  }
}

// The kept elements of each application area (one in the page; tests bring documents of their own).
const vorraete = new WeakMap();

function vorratFuer(app) {
  let vorrat = vorraete.get(app);
  if (!vorrat) {
    vorrat = new Vorrat();
    vorraete.set(app, vorrat);
  }
  return vorrat;
}

const KOPF = Symbol('kopf');
const HINWEISFENSTER = Symbol('hinweisfenster');
const ERINNERUNG = Symbol('erinnerung');
const FAHRERWAHL = Symbol('fahrerwahl');
const WARNLEISTEN = [];

function warnleisteSchluessel(i) {
  WARNLEISTEN[i] ??= Symbol(`warnleiste-${i}`);
  return WARNLEISTEN[i];
}

function tipptGerade(app, dokument) {
  const aktiv = dokument.activeElement;
  return aktiv != null && EINGABEN.has(aktiv.tagName) && app.contains(aktiv);
}

/** The one overlay to show: new-order pop-up, else reminder, else driver choice. */
function overlayBauen(popup, vorrat) {
  const z = stationsZustand;
  if (popup) return vorrat.nachEingaben(HINWEISFENSTER, hinweisfensterEingaben(popup), () => hinweisfensterBauen(popup));
  // Built and compared every time: its due label moves on with the clock.
  if (z.erinnerung != null) return vorrat.gleichesBehalten(ERINNERUNG, erinnerungsfensterBauen());
  if (z.fahrerWahl != null) return vorrat.nachEingaben(FAHRERWAHL, fahrerWahlEingaben(), fahrerWahlBauen);
  return null;
}

function gekoppeltBauen(popup, vorrat) {
  const z = stationsZustand;
  return [
    vorrat.gleichesBehalten(KOPF, kopfleisteBauen()),
    ...warnleistenBauen().map((leiste, i) => vorrat.gleichesBehalten(warnleisteSchluessel(i), leiste)),
    z.ansicht === 'einstellungen' ? einstellungenBauen() : bestellansichtBauen(vorrat),
    overlayBauen(popup, vorrat),
  ].filter(Boolean);
}

// Named fields (the pairing screen's) get their focus and caret back after a rebuild.
function fokusMerken(app, dokument) {
  const aktiv = dokument.activeElement;
  if (!aktiv || !app.contains(aktiv) || !aktiv.name) return null;
  let auswahl = null;
  try {
    auswahl = [aktiv.selectionStart, aktiv.selectionEnd];
  } catch {
    // Some input types have no caret.
  }
  return { tag: aktiv.tagName, name: aktiv.name, auswahl };
}

function fokusSetzen(app, dokument, gemerkt) {
  if (gemerkt) {
    const feld = [...app.querySelectorAll(`${gemerkt.tag}[name]`)].find((f) => f.name === gemerkt.name);
    if (feld) {
      feld.focus();
      if (gemerkt.auswahl?.[0] != null) {
        try {
          feld.setSelectionRange(gemerkt.auswahl[0], gemerkt.auswahl[1]);
        } catch {
          // The field's type has no caret to restore.
        }
      }
      return;
    }
  }
  const aktiv = dokument.activeElement;
  if (aktiv == null || aktiv === dokument.body) app.querySelector('[autofocus]')?.focus();
}

// A render replaces the elements that changed. Between the press of a button and its release that
// would swallow the click (pressed on the old button, released on the new one: no click at all),
// and "ANNEHMEN" would do nothing while a message or a timer renders. So a render waits while a
// pointer is pressed, and runs once the click has been handled; a press held longer than this
// (released outside the window, a drop-down's own menu) holds nothing any more.
const DRUCK_HALTEN_MS = 1000;

const beobachtet = new WeakSet();
let gedrueckt = false;
let nachholen = false;
let haltTimer = null;

function loslassen() {
  clearTimeout(haltTimer);
  haltTimer = null;
  if (!gedrueckt) return;
  gedrueckt = false;
  if (nachholen) {
    nachholen = false;
    neuZeichnen();
  }
}

function druckBeobachten(dokument) {
  if (beobachtet.has(dokument) || typeof dokument.addEventListener !== 'function') return;
  beobachtet.add(dokument);
  dokument.addEventListener('pointerdown', () => {
    gedrueckt = true;
    clearTimeout(haltTimer);
    haltTimer = setTimeout(loslassen, DRUCK_HALTEN_MS);
  }, true);
  // The click follows the release in the same task: render in the next one.
  const spaeter = () => setTimeout(loslassen, 0);
  dokument.addEventListener('pointerup', spaeter, true);
  dokument.addEventListener('pointercancel', spaeter, true);
}

/** Draws the view. Fills the seam `ansichtZeichnen`, through which `neuZeichnen` calls it. */
export function ansichtZeichnen() {
  const dokument = umgebung.dokument;
  const app = dokument?.getElementById('app');
  if (!app) return;
  druckBeobachten(dokument);
  if (gedrueckt) {
    nachholen = true;
    return;
  }
  const z = stationsZustand;
  const popup = popupBestellung();
  const vorrat = vorratFuer(app);
  vorrat.beginnen();

  if (istGekoppelt() && z.ansicht === 'einstellungen' && !popup && z.erinnerung == null && tipptGerade(app, dokument)) {
    const kopf = app.querySelector(':scope > header.kopf');
    if (kopf) {
      const neu = vorrat.gleichesBehalten(KOPF, kopfleisteBauen());
      if (neu !== kopf) kopf.replaceWith(neu);
      return;
    }
  }

  const scroll = scrollMerken(app);
  const fokus = fokusMerken(app, dokument);

  const teile = istGekoppelt() ? gekoppeltBauen(popup, vorrat) : [kopplungsBildschirmBauen()];
  vorrat.danach(() => kinderAbgleichen(app, teile));
  vorrat.abschliessen();

  scrollSetzen(app, scroll);
  fokusSetzen(app, dokument, fokus);
}
