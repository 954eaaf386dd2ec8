// The pieces every section of the settings screen is made of: the section frame, the row, the
// on/off switch, the quick choice and the hint. They hold no state; a control's action changes
// `stationsZustand` and renders, which draws the control anew.

import { elementBauen } from '../element.js';
import { umgebung } from '../../station/umgebung.js';

/** A `section` of class "abschnitt" with its `h2` title followed by the children. */
export function abschnittBauen(titel, ...kinder) {
  return elementBauen('section', { class: 'abschnitt' }, elementBauen('h2', null, titel), ...kinder);
}

/**
 * An on/off switch. It never changes itself: the click runs the action, whose render redraws it.
 * @param {boolean} an
 * @param {() => unknown} aktion
 */
export function schalterBauen(an, aktion) {
  return elementBauen(
    'button',
    { class: `umschalter ${an ? 'an' : 'aus'}`, role: 'switch', 'aria-checked': an ? 'true' : 'false', onclick: aktion },
    an ? 'An' : 'Aus',
  );
}

/** A row: its text at the left, its controls at the right. */
export function zeileBauen(text, ...steuerung) {
  return elementBauen('div', { class: 'zeile' }, elementBauen('span', null, ...[text].flat()), ...steuerung);
}

/** Hint text; `als` is the tag ("span" inside a line, "p" on its own). */
export function hinweisBauen(text, als = 'span') {
  return elementBauen(als, { class: 'hinweis' }, text);
}

/**
 * A quick choice: one button per entry, the chosen one marked with "gewaehlt".
 * @param {{text: string, gewaehlt: boolean, aktion: () => unknown}[]} eintraege
 */
export function schnellwahlBauen(eintraege) {
  return elementBauen(
    'div',
    { class: 'schnellwahl' },
    eintraege.map((e) =>
      elementBauen('button', { class: e.gewaehlt ? 'gewaehlt' : null, onclick: e.aktion }, e.text)),
  );
}

/** Controls side by side at a row's end. */
export function inlineBauen(...kinder) {
  return elementBauen('span', { class: 'aktionen-inline' }, ...kinder);
}

/** Takes the keyboard focus away from the focused field, so that the next render is a full one. */
export function fokusAbgeben() {
  const aktiv = umgebung.dokument?.activeElement;
  if (aktiv && typeof aktiv.blur === 'function') aktiv.blur();
}
