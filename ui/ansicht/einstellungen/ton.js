// Section "Klingelton bei neuer Bestellung": the alarm tone, its volume in the app, whether the
// system volume is raised for an order, and the system volume as last measured.

import { elementBauen } from '../element.js';
import { abschnittBauen, fokusAbgeben, hinweisBauen, schalterBauen, zeileBauen } from './bausteine.js';
import { umgebung } from '../../station/umgebung.js';
import { hostBefehle } from '../../station/host.js';
import { SCHLUESSEL, wertSchreiben } from '../../station/speicher.js';
import { neuZeichnen, stationsZustand } from '../../station/zustand.js';
import { plattformText } from '../../station/plattform.js';
import { alarmNachstellen, lautstaerkeAktualisieren, tonEinstellungen } from '../../alarm/alarmsteuerung.js';
import { imHintergrund } from '../../station/protokoll.js';

/** The tones offered, in the order shown. */
export const tonAuswahl = Object.freeze([
  { ton: 'klassik', label: 'Klassik (Ding-Dong)' },
  { ton: 'dringend', label: 'Dringend (Piepton)' },
  { ton: 'glocke', label: 'Glocke' },
  { ton: 'sirene', label: 'Sirene (sehr laut)' },
]);

/**
 * Changes the sound settings: a new `ton` with the changed fields, stored, handed to a ringing
 * alarm, then rendered (the slider renders itself and passes `zeichnen` false).
 */
export function tonAendern(aenderung, { zeichnen = true } = {}) {
  const z = stationsZustand;
  z.ton = { ...z.ton, ...aenderung };
  wertSchreiben(SCHLUESSEL.ton, z.ton);
  imHintergrund('Alarm konnte nicht nachgestellt werden', alarmNachstellen);
  if (zeichnen) neuZeichnen();
}

function vorhoeren(ton) {
  imHintergrund('Vorhören fehlgeschlagen', () => hostBefehle.tonAbspielen(ton, tonEinstellungen().lautstaerke, 1));
}

/** "🔊 Ton testen": twice at the app volume; only a completed play re-reads the volume. */
async function tonTesten() {
  const t = tonEinstellungen();
  try {
    await hostBefehle.tonAbspielen(t.ton, t.lautstaerke, 2);
  } catch (fehler) {
    umgebung.konsole.warn('Ton testen fehlgeschlagen', fehler);
    return;
  }
  await lautstaerkeAktualisieren();
  neuZeichnen();
}

function tonEintrag({ ton, label }, gewaehlt) {
  return elementBauen(
    'div',
    { class: 'ton' },
    elementBauen(
      'button',
      { class: gewaehlt ? 'knopf-primaer' : null, onclick: () => tonAendern({ ton }) },
      `${gewaehlt ? '●' : '○'} ${label}`,
    ),
    elementBauen('button', { onclick: () => vorhoeren(ton) }, '▶ Vorhören'),
  );
}

function reglerBauen() {
  const prozent = Math.round(tonEinstellungen().lautstaerke * 100);
  const wert = elementBauen('strong', null, `${prozent} %`);
  const regler = elementBauen('input', {
    type: 'range',
    min: '10',
    max: '100',
    step: '5',
    value: String(prozent),
    'aria-label': 'Lautstärke des Klingeltons',
    // While dragging only the number follows; the whole screen waits for the release.
    oninput: (e) => {
      wert.textContent = `${e.target.value} %`;
    },
    onchange: (e) => {
      tonAendern({ lautstaerke: Number(e.target.value) / 100 }, { zeichnen: false });
      fokusAbgeben();
      neuZeichnen();
    },
  });
  return elementBauen('span', { class: 'regler' }, regler, wert);
}

function systemLautstaerkeText() {
  const l = stationsZustand.lautstaerke;
  if (l == null) return 'kein Lautsprecher gefunden';
  if (l.stumm) return 'STUMM';
  return `${Math.round(l.pegel * 100)} %`;
}

export function tonAbschnittBauen() {
  const t = tonEinstellungen();
  return abschnittBauen(
    'Klingelton bei neuer Bestellung',
    hinweisBauen(
      'Der Ton klingelt in Schleife, bis jede neue Bestellung angenommen oder abgelehnt ist – auch wenn die App minimiert oder im Infobereich ist.',
      'p',
    ),
    elementBauen('div', { class: 'tonliste' }, tonAuswahl.map((eintrag) => tonEintrag(eintrag, t.ton === eintrag.ton))),
    zeileBauen('Lautstärke in der App', reglerBauen()),
    zeileBauen(
      plattformText('systemTonAnheben'),
      schalterBauen(t.systemAnheben, () => tonAendern({ systemAnheben: !t.systemAnheben })),
    ),
    zeileBauen(
      [`${plattformText('systemLautstaerke')}: `, elementBauen('strong', null, systemLautstaerkeText())],
      elementBauen('button', { class: 'knopf-primaer', onclick: () => imHintergrund('Ton testen fehlgeschlagen', tonTesten) }, '🔊 Ton testen'),
    ),
  );
}
