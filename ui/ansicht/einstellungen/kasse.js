// Section "Kasse Tresilo": pairing with the register program by the code it shows, or, once
// paired, its status with test, resend, the bookings set aside and unpairing. The register link owns every request;
// this section only calls it and shows what it reports.

import { elementBauen } from '../element.js';
import { abschnittBauen, hinweisBauen, inlineBauen, zeileBauen } from './bausteine.js';
import { umgebung } from '../../station/umgebung.js';
import { fehlerText } from '../../station/host.js';
import { SCHLUESSEL, TRESILO_STANDARD, wertLesen } from '../../station/speicher.js';
import { istObjekt } from '../../station/pruefen.js';
import { meldungZeigen, neuZeichnen, stationsZustand } from '../../station/zustand.js';
import { warntonSpielen } from '../../alarm/alarmsteuerung.js';
import {
  beiseiteErneutSenden,
  beiseiteVerwerfen,
  kassenBeiseite,
  kasseGekoppelt,
  kassePaaren,
  kasseTrennen,
  kassenSenden,
  kassenStatus,
  kassenSuche,
  kassenTest,
} from '../../kasse/index.js';
import { imHintergrund } from '../../station/protokoll.js';

export const TEXT_GEKOPPELT = 'Mit Tresilo gekoppelt. Erledigte Bestellungen gehen ab jetzt an die Kasse.';
export const FRAGE_KASSE_TRENNEN =
  'Die Verbindung zu Tresilo trennen? Wartende Bestellungen werden dann nicht mehr übertragen.';

/** The stored register address ("127.0.0.1" when none is stored). */
function gespeicherteAdresse() {
  const wert = wertLesen(SCHLUESSEL.tresilo);
  const adresse = istObjekt(wert) ? wert.adresse : null;
  return typeof adresse === 'string' && adresse !== '' ? adresse : TRESILO_STANDARD.adresse;
}

function adressText() {
  return stationsZustand.tresiloAdresse ?? gespeicherteAdresse();
}

async function koppeln() {
  const z = stationsZustand;
  try {
    await kassePaaren(adressText(), z.tresiloCode, z.kopplung?.geraetName || 'kellvio');
    z.tresiloCode = '';
    z.tresiloAdresse = null;
    z.tresiloFunde = null;
    meldungZeigen(TEXT_GEKOPPELT, 8000);
  } catch (fehler) {
    meldungZeigen(fehlerText(fehler), 10000);
    warntonSpielen();
  }
  neuZeichnen();
}

async function suchen() {
  const z = stationsZustand;
  z.tresiloSucht = true;
  z.tresiloFunde = null;
  neuZeichnen();
  try {
    const funde = await kassenSuche();
    z.tresiloFunde = Array.isArray(funde) ? funde : [];
  } catch (fehler) {
    umgebung.konsole.warn('Kassensuche fehlgeschlagen', fehler);
    z.tresiloFunde = [];
  }
  z.tresiloSucht = false;
  neuZeichnen();
}

async function testen() {
  try {
    meldungZeigen(await kassenTest(), 6000);
  } catch (fehler) {
    meldungZeigen(fehlerText(fehler), 10000);
  }
}

async function trennen() {
  if (!umgebung.bestaetigen(FRAGE_KASSE_TRENNEN)) return;
  await kasseTrennen();
  neuZeichnen();
}

function knopf(text, aktion, klasse = null) {
  return elementBauen('button', { class: klasse, onclick: () => imHintergrund(`${text} fehlgeschlagen`, aktion) }, text);
}

function fundeBauen() {
  const funde = stationsZustand.tresiloFunde;
  if (funde == null) return null;
  if (funde.length === 0) return hinweisBauen('Keine Kasse gefunden. Läuft Tresilo auf diesem PC, einfach 127.0.0.1 lassen.', 'p');
  return elementBauen(
    'div',
    { class: 'druckerliste' },
    funde.map((adresse) =>
      elementBauen(
        'button',
        {
          class: 'druckerknopf',
          onclick: () => {
            stationsZustand.tresiloAdresse = adresse;
            neuZeichnen();
          },
        },
        elementBauen('strong', null, adresse),
        hinweisBauen(' übernehmen'),
      )),
  );
}

function ungekoppeltBauen() {
  const z = stationsZustand;
  return [
    elementBauen(
      'p',
      null,
      'Erledigte Bestellungen automatisch an die Kasse Tresilo übergeben. In Tresilo unter Programm → Online-Bestellungen empfangen auf „Kopplungscode“ drücken und hier die angezeigte Adresse und den Code eintragen.',
    ),
    zeileBauen(
      'Adresse der Kasse',
      elementBauen('input', {
        type: 'text',
        spellcheck: 'false',
        placeholder: '127.0.0.1 = dieser PC',
        'aria-label': 'Adresse der Kasse',
        class: 'feld-ip',
        value: adressText(),
        oninput: (e) => {
          stationsZustand.tresiloAdresse = e.target.value;
        },
      }),
    ),
    zeileBauen(
      'Kopplungscode',
      inlineBauen(
        elementBauen('input', {
          type: 'text',
          inputmode: 'numeric',
          maxlength: '7',
          placeholder: '123 456',
          'aria-label': 'Kopplungscode aus Tresilo',
          class: 'feld-port',
          value: z.tresiloCode ?? '',
          oninput: (e) => {
            stationsZustand.tresiloCode = e.target.value;
          },
        }),
        knopf('Koppeln', koppeln, 'knopf-primaer'),
      ),
    ),
    elementBauen(
      'div',
      { class: 'aktionen' },
      elementBauen(
        'button',
        { disabled: z.tresiloSucht ? '' : null, onclick: () => imHintergrund('Kassensuche fehlgeschlagen', suchen) },
        z.tresiloSucht ? 'Suche läuft (ca. 10 Sek.) …' : '🔎 Kasse im Netzwerk suchen',
      ),
    ),
    fundeBauen(),
  ];
}

function wartendText(status) {
  const grund = status.fehler ? `: ${status.fehler}` : '.';
  return `${status.wartend} Bestellung(en) warten auf die Übertragung${grund} Die App versucht es alle 30 Sekunden erneut.`;
}

/** Asked before a set-aside booking is dropped for good. */
export function frageVerwerfen(nummer) {
  return `Die Buchung von Bestellung ${nummer} verwerfen? Sie geht dann nicht mehr an die Kasse und muss dort von Hand gebucht werden.`;
}

async function erneutSenden(id) {
  await beiseiteErneutSenden(id);
  neuZeichnen();
}

function verwerfen(eintrag) {
  if (!umgebung.bestaetigen(frageVerwerfen(eintrag.nummer))) return;
  beiseiteVerwerfen(eintrag.id);
  neuZeichnen();
}

// Bookings the register refused again and again: each waits for staff with the register's text.
function beiseiteBauen() {
  const liste = kassenBeiseite();
  if (liste.length === 0) return null;
  return elementBauen(
    'div',
    null,
    elementBauen('p', { class: 'fehler' }, `${liste.length} Buchung(en) hat Tresilo mehrmals abgelehnt; sie werden nicht mehr von selbst gesendet:`),
    liste.map((eintrag) =>
      zeileBauen(
        [elementBauen('strong', null, `Bestellung ${eintrag.nummer}`), hinweisBauen(` · ${eintrag.fehler}`)],
        inlineBauen(
          knopf('Erneut senden', () => erneutSenden(eintrag.id)),
          knopf('Verwerfen', () => verwerfen(eintrag), 'knopf-rot'),
        ),
      )),
  );
}

function gekoppeltBauen() {
  const adresse = gespeicherteAdresse();
  const ort = adresse === '127.0.0.1' ? 'diesem PC' : adresse;
  const status = kassenStatus();
  return [
    elementBauen(
      'p',
      null,
      `Gekoppelt mit Tresilo auf ${ort}. Jede erledigte Bestellung geht automatisch an die Kasse und wird dort mit TSE gebucht. „Zahlt im Laden“ geht schon bei „Abholbereit“ an die Kasse und wird dort kassiert.`,
    ),
    status.wartend > 0 && elementBauen('p', { class: 'fehler' }, wartendText(status)),
    status.letzteBuchung && hinweisBauen(status.letzteBuchung, 'p'),
    beiseiteBauen(),
    elementBauen(
      'div',
      { class: 'aktionen' },
      knopf('Verbindung testen', testen),
      status.wartend > 0 && knopf('Jetzt erneut senden', kassenSenden),
      knopf('Trennen', trennen, 'knopf-rot'),
    ),
  ];
}

export function kassenAbschnittBauen() {
  return abschnittBauen('Kasse Tresilo', kasseGekoppelt() ? gekoppeltBauen() : ungekoppeltBauen());
}
