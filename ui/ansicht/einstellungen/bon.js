// Section "Bon": this PC's receipt options. Printing, copies and paper width show the effective
// value (this PC's override, else the Service's); a click stores an override for this PC.

import { elementBauen } from '../element.js';
import { abschnittBauen, fokusAbgeben, hinweisBauen, inlineBauen, schalterBauen, schnellwahlBauen, zeileBauen } from './bausteine.js';
import { SCHLUESSEL, wertSchreiben } from '../../station/speicher.js';
import { neuZeichnen, stationsZustand, wirksameDruckeinstellungen } from '../../station/zustand.js';

export const STANDARD_CODEPAGE = 19;
const UEBERSCHREIBBAR = Object.freeze(['printsEnabled', 'copies', 'paperWidth']);

/** A new `druckOptionen` with the changed fields, stored and rendered. */
export function druckoptionAendern(aenderung) {
  const z = stationsZustand;
  z.druckOptionen = { ...z.druckOptionen, ...aenderung };
  wertSchreiben(SCHLUESSEL.druckoptionen, z.druckOptionen);
  neuZeichnen();
}

function codepageUebernehmen(feld) {
  const text = feld.value.trim();
  const zahl = text === '' ? NaN : Number(text);
  // Anything else stays in the field until the next full render shows the stored number again.
  if (!Number.isInteger(zahl) || zahl < 0 || zahl > 255) return;
  fokusAbgeben();
  druckoptionAendern({ codepage: zahl });
}

function codepageZeileBauen(codepage) {
  return zeileBauen(
    [
      'Codepage-Nummer für Umlaute und €',
      hinweisBauen(
        ' · Standard 19 (CP858, Epson und die meisten Bondrucker). Falls ä/ö/ü/€ falsch erscheinen: Nummer für „PC858“ aus dem Selbsttest-Ausdruck des Druckers eintragen.',
      ),
    ],
    inlineBauen(
      elementBauen('input', {
        type: 'number',
        min: '0',
        max: '255',
        class: 'feld-port',
        'aria-label': 'Codepage-Nummer',
        value: String(codepage),
        onchange: (e) => codepageUebernehmen(e.target),
      }),
      codepage !== STANDARD_CODEPAGE &&
        elementBauen('button', { onclick: () => druckoptionAendern({ codepage: STANDARD_CODEPAGE }) }, 'Standard'),
    ),
  );
}

export function bonAbschnittBauen() {
  const z = stationsZustand;
  const o = z.druckOptionen;
  const e = wirksameDruckeinstellungen();
  const ueberschrieben = UEBERSCHREIBBAR.some((feld) => o[feld] != null);
  return abschnittBauen(
    'Bon',
    zeileBauen(
      'Automatisch drucken bei Annahme',
      schalterBauen(e.printsEnabled === true, () => druckoptionAendern({ printsEnabled: !(e.printsEnabled === true) })),
    ),
    zeileBauen(
      'Anzahl Kopien (z. B. 2 = Küche + Fahrer)',
      schnellwahlBauen([1, 2, 3].map((n) => ({ text: String(n), gewaehlt: e.copies === n, aktion: () => druckoptionAendern({ copies: n }) }))),
    ),
    zeileBauen(
      'Papierbreite',
      schnellwahlBauen([58, 80].map((n) => ({ text: `${n} mm`, gewaehlt: e.paperWidth === n, aktion: () => druckoptionAendern({ paperWidth: n }) }))),
    ),
    zeileBauen(
      ['Restaurant-Logo oben auf dem Bon', !z.logoUrl && hinweisBauen(' (im Dashboard ist kein Logo hinterlegt)')],
      schalterBauen(o.logo === true, () => druckoptionAendern({ logo: !(o.logo === true) })),
    ),
    zeileBauen(
      'Kassenlade öffnen (Impuls beim Bondruck)',
      schalterBauen(o.kassenlade === true, () => druckoptionAendern({ kassenlade: !(o.kassenlade === true) })),
    ),
    codepageZeileBauen(o.codepage),
    hinweisBauen(
      'Papierschnitt am Ende jedes Bons ist immer an. Werte, die du hier änderst, gelten nur für diesen PC (sonst gelten die Einstellungen aus dem Dashboard).',
      'p',
    ),
    ueberschrieben &&
      elementBauen(
        'button',
        { class: 'knopf-leise', onclick: () => druckoptionAendern({ printsEnabled: null, copies: null, paperWidth: null }) },
        'Wieder Dashboard-Einstellungen verwenden',
      ),
  );
}
