// The pairing screen, the whole view while this PC is not paired with the Service. Typed values
// live only in its fields; a render that happens meanwhile (a message expiring, the printer
// check) carries them, the disclosure state and a pairing error over into the new screen, and a
// pairing request still running keeps the new screen's button disabled.

import { elementBauen } from './element.js';
import { umgebung } from '../station/umgebung.js';
import { neuZeichnen, stationsZustand } from '../station/zustand.js';
import { STANDARD_SERVER_ADRESSE, geraetKoppeln } from '../station/kopplungsanfrage.js';
import { demoServerAdresse } from '../station/demo.js';

export const TEXT_CODE_FEHLT = 'Bitte den 6-stelligen Code eingeben.';
export const TEXT_VERBINDEN_FEHLGESCHLAGEN = 'Verbinden fehlgeschlagen.';
export const STANDARD_GERAETENAME = 'PC Kasse';

// Only one pairing request at a time, whichever screen instance started it.
let kopplungLaeuft = false;

function teileDesBildschirms(wurzel) {
  const box = wurzel?.querySelector('.zentriert > .box');
  if (!box) return null;
  return {
    code: box.querySelector('input[name="code"]'),
    name: box.querySelector('input[name="geraetename"]'),
    server: box.querySelector('input[name="server"]'),
    erweitert: box.querySelector('details'),
    fehler: box.querySelector('p.fehler'),
    knopf: box.querySelector('button.knopf-primaer'),
  };
}

function angezeigterBildschirm() {
  return teileDesBildschirms(umgebung.dokument?.getElementById('app'));
}

function fehlerSchreiben(text) {
  const teile = angezeigterBildschirm();
  if (!teile) return;
  teile.fehler.textContent = text;
  if (text) teile.fehler.dataset.eigen = '';
  else delete teile.fehler.dataset.eigen;
}

function fehlerText(fehler) {
  if (typeof fehler === 'string') return fehler;
  return typeof fehler?.message === 'string' ? fehler.message : '';
}

/** "Verbinden" or Enter in the code field: checks the code, pairs, and renders on success. */
async function verbinden() {
  if (kopplungLaeuft) return;
  const teile = angezeigterBildschirm();
  if (!teile) return;
  fehlerSchreiben('');
  teile.knopf.disabled = true;
  kopplungLaeuft = true;
  try {
    const code = teile.code.value.replace(/\D/g, '');
    if (code.length !== 6) {
      fehlerSchreiben(TEXT_CODE_FEHLT);
      return;
    }
    await geraetKoppeln(code, teile.name.value, teile.server.value.trim());
    neuZeichnen();
  } catch (fehler) {
    fehlerSchreiben(fehlerText(fehler) || TEXT_VERBINDEN_FEHLGESCHLAGEN);
  } finally {
    kopplungLaeuft = false;
    const jetzt = angezeigterBildschirm();
    if (jetzt) jetzt.knopf.disabled = false;
  }
}

function beiTaste(ereignis) {
  if (ereignis.key !== 'Enter') return;
  ereignis.preventDefault();
  verbinden();
}

/** @returns {HTMLElement} */
export function kopplungsBildschirmBauen() {
  const vorher = angezeigterBildschirm();
  const meldung = stationsZustand.meldung;
  const fehler = meldung ?? (vorher?.fehler.dataset.eigen != null ? vorher.fehler.textContent : '');
  const server = vorher?.server.value ?? demoServerAdresse() ?? STANDARD_SERVER_ADRESSE;
  return elementBauen(
    'div',
    { class: 'zentriert' },
    elementBauen(
      'div',
      { class: 'box' },
      elementBauen('h1', null, 'PC mit dem Restaurant verbinden'),
      elementBauen(
        'p',
        { class: 'hinweis' },
        'Im Restaurant-Dashboard unter „Tablets“ auf „Tablet verbinden“ klicken und den 6-stelligen Code hier ' +
          'eingeben. Danach bleibt dieser PC dauerhaft angemeldet – auch nach einem Neustart.',
      ),
      elementBauen('input', {
        class: 'code-eingabe',
        name: 'code',
        inputmode: 'numeric',
        maxlength: '6',
        placeholder: '000000',
        autocomplete: 'off',
        'aria-label': 'Code',
        autofocus: '',
        value: vorher?.code.value ?? '',
        onkeydown: beiTaste,
      }),
      elementBauen('input', {
        name: 'geraetename',
        placeholder: 'Name des PCs (z. B. Kasse)',
        'aria-label': 'Name des PCs',
        value: vorher?.name.value ?? STANDARD_GERAETENAME,
      }),
      elementBauen(
        'details',
        { open: vorher?.erweitert.open ? '' : null },
        elementBauen('summary', { class: 'hinweis' }, 'Erweitert: Server-Adresse'),
        elementBauen('input', {
          type: 'url',
          name: 'server',
          spellcheck: 'false',
          'aria-label': 'Server-Adresse',
          value: server,
        }),
      ),
      elementBauen('p', { class: 'fehler', 'data-eigen': meldung == null && fehler ? '' : null }, fehler),
      elementBauen('button', { class: 'knopf-primaer', disabled: kopplungLaeuft ? '' : null, onclick: verbinden }, 'Verbinden'),
    ),
  );
}
