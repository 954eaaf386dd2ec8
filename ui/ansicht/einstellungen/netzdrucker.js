// The network printer block of the printer section: typing an address, searching the network
// for open printer ports and taking an address. What is typed lives in `netzEingabe` (written
// through druckerwahl.js), so that it survives a render; the validation message goes straight
// into the status line.

import { elementBauen } from '../element.js';
import { fokusAbgeben, hinweisBauen } from './bausteine.js';
import { bearbeiteterDrucker, druckerWaehlen, netzEingabeAendern, netzEingabeLeeren } from './druckerwahl.js';
import { umgebung } from '../../station/umgebung.js';
import { hostBefehle } from '../../station/host.js';
import { neuZeichnen, stationsZustand } from '../../station/zustand.js';
import { STANDARD_PORT, hostGueltig, netzAdresse, netzAdresseLesen } from '../../druck/adressen.js';

export const TEXT_HOST_UNGUELTIG = 'Bitte eine gültige IP-Adresse eingeben, z. B. 192.168.178.50.';
export const TEXT_PORT_UNGUELTIG = 'Der Port muss zwischen 1 und 65535 liegen (meist 9100).';

/** Host and port of the edited printer when it is a network printer. */
function bisherigeAdresse() {
  return netzAdresseLesen(bearbeiteterDrucker()?.address);
}

function hostText() {
  return stationsZustand.netzEingabe.host ?? bisherigeAdresse()?.host ?? '';
}

function portText() {
  return stationsZustand.netzEingabe.port ?? String(bisherigeAdresse()?.port ?? STANDARD_PORT);
}

/** The port field's number; 0, empty or not a number mean the usual printer port. */
function portZahl() {
  const text = portText().trim();
  const zahl = text === '' ? NaN : Number(text);
  return Number.isNaN(zahl) || zahl === 0 ? STANDARD_PORT : zahl;
}

function statuszeileSchreiben(text) {
  const zeile = umgebung.dokument?.querySelector('.einstellungen .netz-status');
  if (zeile) zeile.textContent = text;
}

/** Takes a found address, or the typed one, as the edited target's printer. */
export function netzdruckerUebernehmen(gefunden) {
  const host = (gefunden ?? hostText()).trim();
  const port = portZahl();
  if (!hostGueltig(host)) {
    statuszeileSchreiben(TEXT_HOST_UNGUELTIG);
    return;
  }
  if (!Number.isInteger(port) || port < 1 || port > 65535) {
    statuszeileSchreiben(TEXT_PORT_UNGUELTIG);
    return;
  }
  netzEingabeLeeren();
  fokusAbgeben();
  druckerWaehlen(netzAdresse(host, port), `Netzwerkdrucker ${host}`);
}

async function suchen() {
  const z = stationsZustand;
  z.sucht = true;
  z.netzFunde = null;
  neuZeichnen();
  try {
    const funde = await hostBefehle.druckerSuchen(portZahl());
    z.netzFunde = Array.isArray(funde) ? funde : [];
  } catch (fehler) {
    umgebung.konsole.warn('Druckersuche fehlgeschlagen', fehler);
  } finally {
    z.sucht = false;
    neuZeichnen();
  }
}

function eingabeBauen(art, attribute) {
  return elementBauen('input', {
    ...attribute,
    oninput: (e) => netzEingabeAendern(art, e.target.value),
  });
}

function fundeBauen() {
  const funde = stationsZustand.netzFunde;
  if (funde == null) return null;
  if (funde.length === 0) {
    return hinweisBauen(
      'Kein Drucker gefunden. Ist er eingeschaltet und im selben Netzwerk? IP-Adresse steht meist auf dem Selbsttest-Ausdruck (Vorschubtaste beim Einschalten gedrückt halten).',
      'p',
    );
  }
  return elementBauen(
    'div',
    { class: 'druckerliste' },
    hinweisBauen('Gefunden (Port offen):'),
    funde.map((adresse) =>
      elementBauen(
        'button',
        { class: 'druckerknopf', onclick: () => netzdruckerUebernehmen(adresse) },
        elementBauen('strong', null, adresse),
        hinweisBauen(' übernehmen'),
      )),
  );
}

/** The block below the heading "b) Netzwerkdrucker …", status line included. */
export function netzdruckerBauen() {
  const sucht = stationsZustand.sucht === true;
  return [
    elementBauen(
      'div',
      { class: 'zeile netzdrucker' },
      elementBauen('span', null, 'IP-Adresse und Port'),
      elementBauen(
        'span',
        { class: 'netz-eingabe' },
        eingabeBauen('host', {
          type: 'text',
          inputmode: 'decimal',
          spellcheck: 'false',
          placeholder: 'z. B. 192.168.178.50',
          'aria-label': 'IP-Adresse des Druckers',
          class: 'feld-ip',
          value: hostText(),
        }),
        eingabeBauen('port', { type: 'number', min: '1', max: '65535', 'aria-label': 'Port', class: 'feld-port', value: portText() }),
        elementBauen('button', { class: 'knopf-primaer', onclick: () => netzdruckerUebernehmen() }, 'Übernehmen'),
      ),
    ),
    elementBauen(
      'div',
      { class: 'aktionen' },
      elementBauen(
        'button',
        { disabled: sucht ? '' : null, onclick: suchen },
        sucht ? 'Suche läuft (ca. 10 Sek.) …' : '🔎 Drucker im Netzwerk suchen',
      ),
    ),
    fundeBauen(),
    hinweisBauen(
      'Tipp: Gib dem Drucker im Router eine feste IP-Adresse, sonst ist er nach einem Router-Neustart evtl. unter einer anderen Adresse.',
      'p',
    ),
  ];
}

/** The status line the block writes its validation messages into; empty after every render. */
export function netzStatuszeileBauen() {
  return elementBauen('p', { class: 'hinweis netz-status', role: 'status' });
}
