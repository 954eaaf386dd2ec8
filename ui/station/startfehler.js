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

// One block in place of the application area: a heading and what follows it, built by `teile`
// from the document's createElement.
function startblockZeigen(klasse, titel, teile) {
  const dokument = umgebung.dokument;
  const app = dokument?.getElementById('app');
  if (!app) return;
  const element = (tag, text) => {
    const e = dokument.createElement(tag);
    e.textContent = text;
    return e;
  };
  const block = dokument.createElement('div');
  block.className = klasse;
  block.append(element('h2', titel), ...teile(element));
  app.replaceChildren(block);
}

/** What the start waits for, in place of a blank window; the first screen replaces it. */
export function startwartenZeigen(titel, text) {
  startblockZeigen('startwarten', titel, (element) => [element('p', text)]);
}

/** Replaces the application area with the heading, the failure text and "Erneut versuchen". */
export function startfehlerZeigen(fehler) {
  startblockZeigen('startfehler', 'Die App konnte nicht starten', (element) => {
    const knopf = element('button', 'Erneut versuchen');
    knopf.className = 'knopf-primaer';
    knopf.addEventListener('click', () => umgebung.neuLaden());
    return [element('pre', startfehlerText(fehler)), knopf];
  });
}
