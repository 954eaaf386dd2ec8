// The settings screen's place in the frame. Until the settings are built in, the header's
// switch opens this empty area; the frame already keeps its scroll position across renders.

import { elementBauen } from './element.js';

/** The settings screen: a scroll container of class "einstellungen". */
export function einstellungenBauen() {
  return elementBauen('div', { class: 'einstellungen' });
}

/** Loads what the settings screen shows (printers, autostart, volume); started without waiting. */
export async function einstellungenLaden() {}
