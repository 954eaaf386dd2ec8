// The renderer behind `neuZeichnen`: rebuilds the application area from `stationsZustand`.
// The new view is built completely before it replaces the old one, so a screen that fails to
// build leaves the last good view standing instead of an empty window.

import { umgebung } from '../station/umgebung.js';
import { istGekoppelt, neuZeichnen, popupBestellung, stationsZustand } from '../station/zustand.js';
import { kopfleisteBauen } from './kopfleiste.js';
import { warnleistenBauen } from './warnleisten.js';
import { einstellungenBauen } from './einstellungen.js';
import { kopplungsBildschirmBauen } from './kopplungsbildschirm.js';
import { bestellansichtBauen } from './bestellansicht.js';
import { erinnerungsfensterBauen, fahrerWahlBauen, hinweisfensterBauen } from './fenster.js';

const EINGABEN = new Set(['INPUT', 'SELECT', 'TEXTAREA']);

// Scroll containers whose position survives a render (the settings, the order list, the detail
// pane, and the whole content in narrow windows). A container that belongs to one order (the
// detail pane) keeps it only while that order is shown: another order starts at the top.
const SCROLLBEREICHE = ['.einstellungen', '.inhalt', '.liste', '.detail'];

function scrollMerken(app) {
  return SCROLLBEREICHE.map((auswahl) => {
    const bereich = app.querySelector(auswahl);
    return bereich && { auswahl, oben: bereich.scrollTop, bestellung: bereich.dataset.bestellung ?? null };
  }).filter(Boolean);
}

function scrollSetzen(app, gemerkt) {
  for (const { auswahl, oben, bestellung } of gemerkt) {
    const bereich = app.querySelector(auswahl);
    if (bereich && (bereich.dataset.bestellung ?? null) === bestellung) bereich.scrollTop = oben;
  }
}

function tipptGerade(app, dokument) {
  const aktiv = dokument.activeElement;
  return aktiv != null && EINGABEN.has(aktiv.tagName) && app.contains(aktiv);
}

/** The one overlay to show: new-order pop-up, else reminder, else driver choice. */
function overlayBauen(popup) {
  const z = stationsZustand;
  if (popup) return hinweisfensterBauen(popup);
  if (z.erinnerung != null) return erinnerungsfensterBauen();
  if (z.fahrerWahl != null) return fahrerWahlBauen();
  return null;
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

// A render replaces every element. Between the press of a button and its release that would
// swallow the click (pressed on the old button, released on the new one: no click at all), and
// "ANNEHMEN" would do nothing while a message or a timer renders. So a render waits while a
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

/** Rebuilds the view. Fills the seam `ansichtZeichnen`, through which `neuZeichnen` calls it. */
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

  if (istGekoppelt() && z.ansicht === 'einstellungen' && !popup && z.erinnerung == null && tipptGerade(app, dokument)) {
    const kopf = app.querySelector(':scope > header.kopf');
    if (kopf) {
      kopf.replaceWith(kopfleisteBauen());
      return;
    }
  }

  const scroll = scrollMerken(app);
  const fokus = fokusMerken(app, dokument);

  let teile;
  if (!istGekoppelt()) {
    teile = [kopplungsBildschirmBauen()];
  } else {
    teile = [
      kopfleisteBauen(),
      ...warnleistenBauen(),
      z.ansicht === 'einstellungen' ? einstellungenBauen() : bestellansichtBauen(),
      overlayBauen(popup),
    ].filter(Boolean);
  }
  app.replaceChildren(...teile);

  scrollSetzen(app, scroll);
  fokusSetzen(app, dokument, fokus);
}
