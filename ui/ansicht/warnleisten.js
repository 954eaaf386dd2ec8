// The banners below the header: disconnection, volume, printer trouble, update, the transient
// message and the reminder that a hidden new-order pop-up still waits.

import { elementBauen } from './element.js';
import { einstellungenOeffnen } from './kopfleiste.js';
import { umgebung } from '../station/umgebung.js';
import { neueBestellungen, neuZeichnen, popupVerbergen, stationsZustand } from '../station/zustand.js';
import { verbindungNeuStarten } from '../station/dienstzugang.js';
import {
  lautstaerkeWarnung,
  lautstaerkeWarnungZusatz,
  tonTesten,
  verbindungsWarnung,
} from '../alarm/alarmsteuerung.js';
import {
  alleNachdrucken,
  nochFrisch,
  warteschlangeEintraege,
  warteschlangeVerwerfen,
} from '../druck/warteschlange.js';
import { MELDUNG_KEIN_DRUCKER, MELDUNG_KEIN_KUECHENDRUCKER, MELDUNG_UNBEKANNTE_ART } from '../druck/senden.js';
import { imHintergrund } from '../station/protokoll.js';
import { updateInstallieren } from '../aktualisierung/index.js';

function knopf(text, aktion) {
  return elementBauen('button', { onclick: aktion }, text);
}

/**
 * One banner: a bold part, a normal part and its buttons; an empty part is left out.
 * @param {string} klassen colour classes
 * @param {'alert'|'status'|null} rolle
 */
function leiste(klassen, rolle, fett, normal, knoepfe = []) {
  return elementBauen(
    'div',
    { class: `warnleiste ${klassen}`, role: rolle },
    fett && elementBauen('strong', null, fett),
    normal && elementBauen('span', null, normal),
    ...knoepfe,
  );
}

function verbindungsleiste() {
  const warnung = verbindungsWarnung();
  if (!warnung) return null;
  return leiste('rot', 'alert', warnung.titel, warnung.zusatz, [
    knopf('Jetzt neu verbinden', verbindungNeuStarten),
  ]);
}

function lautstaerkeleiste() {
  const text = lautstaerkeWarnung();
  if (!text) return null;
  return leiste('rot', 'alert', text, lautstaerkeWarnungZusatz(), [
    knopf('Ton testen', () => imHintergrund('Ton testen fehlgeschlagen', tonTesten)),
  ]);
}

const EINRICHTUNG_FEHLT = new Set([MELDUNG_KEIN_DRUCKER, MELDUNG_KEIN_KUECHENDRUCKER, MELDUNG_UNBEKANNTE_ART]);

function mitPlural(n, wort) {
  return `${n} ${wort}${n > 1 ? 's' : ''}`;
}

/** The printer banner from the print queue and the last printer check, or null. */
export function druckerWarnleiste() {
  const problem = stationsZustand.druckerProblem;
  const eintraege = warteschlangeEintraege();
  const erster = eintraege.find((e) => e.fehler != null);
  if (!erster && problem == null) return null;
  if (!erster) {
    return leiste('rot', 'alert', 'Drucker nicht bereit: ', problem, [knopf('Drucker prüfen', einstellungenOeffnen)]);
  }
  const jetzt = umgebung.jetzt();
  const theke = eintraege.filter((e) => e.ziel === 'theke').length;
  const kueche = eintraege.length - theke;
  const alt = eintraege.filter((e) => !nochFrisch(e, jetzt)).length;
  const teile = [theke > 0 && mitPlural(theke, 'Bon'), kueche > 0 && mitPlural(kueche, 'Küchenbon')]
    .filter(Boolean)
    .join(' und ');
  const grund = problem ?? erster.fehler;
  // A missing or unusable printer setup is not something a printer check can end.
  const einrichten = EINRICHTUNG_FEHLT.has(grund);
  let folge = ' · wird automatisch nachgedruckt, sobald der Drucker wieder bereit ist';
  if (alt > 0) folge = ` · ${alt} ältere nur auf Knopfdruck`;
  else if (einrichten) folge = ' · wird nachgedruckt, sobald in den Einstellungen ein Drucker eingerichtet ist';
  return leiste('rot', 'alert', `DRUCKER: ${teile} nicht gedruckt! `, `${grund}${folge}`, [
    einrichten && knopf('Drucker einrichten', einstellungenOeffnen),
    knopf('Jetzt erneut drucken', () => imHintergrund('Nachdruck fehlgeschlagen', alleNachdrucken)),
    knopf('Verwerfen', () => {
      if (umgebung.bestaetigen('Nicht gedruckte Bons verwerfen? Sie werden dann nicht mehr gedruckt.')) {
        warteschlangeVerwerfen();
      }
    }),
  ]);
}

function updateleisten() {
  const z = stationsZustand;
  if (z.updateLaeuft) return leiste('blau', null, 'Update wird installiert …', null);
  if (!z.update) return null;
  return leiste(
    'blau',
    null,
    `Neue Version ${z.update.version ?? ''} verfügbar.`,
    ' Dauert etwa eine Minute, die App startet danach neu.',
    [
      knopf('Jetzt aktualisieren', () => imHintergrund('Update fehlgeschlagen', updateInstallieren)),
    ],
  );
}

function wartendeleiste() {
  const z = stationsZustand;
  const n = neueBestellungen().length;
  if (z.popupVerborgen == null || n === 0) return null;
  const text = n > 1
    ? `${n} neue Bestellungen warten – bitte annehmen oder ablehnen.`
    : 'Neue Bestellung wartet – bitte annehmen oder ablehnen.';
  return leiste('rot blinkt', 'alert', text, null, [
    knopf('Hinweisfenster zeigen', () => {
      popupVerbergen(null);
      neuZeichnen();
    }),
  ]);
}

/** The banners to show now, in their fixed order; possibly none. */
export function warnleistenBauen() {
  const z = stationsZustand;
  return [
    verbindungsleiste(),
    lautstaerkeleiste(),
    druckerWarnleiste(),
    updateleisten(),
    z.meldung != null && z.meldung !== '' ? leiste('gelb', 'status', null, z.meldung) : null,
    wartendeleiste(),
  ].filter(Boolean);
}
