// The start-up displays, used until the screens register their own: the error, and what the
// start waits for. They need nothing but the document, so they work even when the rest of the UI
// failed to load.

import { umgebung } from './umgebung.js';

/** The text shown for a failure: message, line break, stack; or the plain text form. */
export function startfehlerText(fehler) {
  if (fehler instanceof Error || (fehler && typeof fehler.message === 'string')) {
    return `${fehler.message}\n${fehler.stack ?? ''}`;
  }
  return String(fehler);
}

/** What the start waits for, in place of a blank window; the first screen replaces it. */
export function startwartenZeigen(titel, text) {
  const dokument = umgebung.dokument;
  const app = dokument?.getElementById('app');
  if (!app) return;
  const block = dokument.createElement('div');
  block.className = 'startwarten';
  const kopf = dokument.createElement('h2');
  kopf.textContent = titel;
  const absatz = dokument.createElement('p');
  absatz.textContent = text;
  block.append(kopf, absatz);
  app.replaceChildren(block);
}

/** Replaces the application area with the heading, the failure text and "Erneut versuchen". */
export function startfehlerZeigen(fehler) {
  const dokument = umgebung.dokument;
  const app = dokument?.getElementById('app');
  if (!app) return;
  const block = dokument.createElement('div');
  block.className = 'startfehler';
  const titel = dokument.createElement('h2');
  titel.textContent = 'Die App konnte nicht starten';
  const text = dokument.createElement('pre');
  text.textContent = startfehlerText(fehler);
  const knopf = dokument.createElement('button');
  knopf.className = 'knopf-primaer';
  knopf.textContent = 'Erneut versuchen';
  knopf.addEventListener('click', () => umgebung.neuLaden());
  block.append(titel, text, knopf);
  app.replaceChildren(block);
}
