// The one building function every screen creates its elements with. Texts go in as text
// nodes, never as markup, so nothing the Service sends can turn into HTML.

import { umgebung } from '../station/umgebung.js';

function kindAnhaengen(element, kind) {
  if (kind == null || kind === false) return;
  if (Array.isArray(kind)) {
    for (const k of kind) kindAnhaengen(element, k);
    return;
  }
  if (typeof kind === 'object' && typeof kind.nodeType === 'number') element.append(kind);
  else element.append(String(kind));
}

/**
 * Creates an element. A function value registers a listener for the attribute's name without
 * its leading "on" ("onclick" listens for "click"); any other value becomes the attribute's text.
 * A Boolean attribute is switched on with '' and left off with undefined, null or false.
 * Absent, null and false children are skipped, text children become text, arrays are spread.
 * @param {string} tag
 * @param {Record<string, unknown> | null} [attribute]
 * @param {...unknown} kinder
 * @returns {HTMLElement}
 */
export function elementBauen(tag, attribute, ...kinder) {
  const element = umgebung.dokument.createElement(tag);
  for (const [name, wert] of Object.entries(attribute ?? {})) {
    if (typeof wert === 'function') element.addEventListener(name.replace(/^on/, ''), wert);
    else if (wert != null && wert !== false) element.setAttribute(name, String(wert));
  }
  for (const kind of kinder) kindAnhaengen(element, kind);
  return element;
}
