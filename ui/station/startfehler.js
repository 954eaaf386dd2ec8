// The start-up error display, used until the screens register their own. It needs nothing but
// the document, so it works even when the rest of the UI failed to load.

import { umgebung } from './umgebung.js';

/** The text shown for a failure: message, line break, stack; or the plain text form. */
export function startfehlerText(fehler) {
  if (fehler instanceof Error || (fehler && typeof fehler.message === 'string')) {
    return `${fehler.message}\n${fehler.stack ?? ''}`;
  }
  return String(fehler);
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
