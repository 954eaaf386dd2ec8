// Section "Bondrucker": one printer at a time (counter or kitchen), its test print, the printers
// installed on this PC and the network printer block.

import { elementBauen } from '../element.js';
import { abschnittBauen, hinweisBauen, inlineBauen, schnellwahlBauen, zeileBauen } from './bausteine.js';
import { bearbeiteterDrucker, druckZielSetzen, druckerWaehlen, kuechendruckerEntfernen } from './druckerwahl.js';
import { netzStatuszeileBauen, netzdruckerBauen } from './netzdrucker.js';
import { fehlerText } from '../../station/host.js';
import { meldungZeigen, stationsZustand, wirksameDruckeinstellungen } from '../../station/zustand.js';
import { plattformText } from '../../station/plattform.js';
import { warntonSpielen } from '../../alarm/alarmsteuerung.js';
import { netzAdresseLesen, windowsAdresse } from '../../druck/adressen.js';
import { testdruckDrucken } from '../../druck/senden.js';
import { druckerListeNeuLaden } from './laden.js';
import { imHintergrund } from '../../station/protokoll.js';

export const TEXT_TESTDRUCK_OK = 'Testdruck gedruckt. Stimmen Umlaute und €? Sonst Codepage ändern.';

/** "🖨 Testdruck": the test page for the edited target, at once. */
async function testdruck() {
  const z = stationsZustand;
  try {
    await testdruckDrucken(z.kopplung?.restaurantName ?? '', wirksameDruckeinstellungen().paperWidth, z.druckZiel);
  } catch (fehler) {
    meldungZeigen(`Testdruck fehlgeschlagen: ${fehlerText(fehler)}`, 10000);
    warntonSpielen();
    return;
  }
  meldungZeigen(TEXT_TESTDRUCK_OK, 8000);
}

function gewaehlterDruckerBauen() {
  const z = stationsZustand;
  const kueche = z.druckZiel === 'kueche';
  const drucker = bearbeiteterDrucker();
  const name = drucker?.name ? drucker.name : 'nicht eingerichtet';
  const art = drucker && (netzAdresseLesen(drucker.address) ? ' · direkt per IP' : ' · Windows-Drucker');
  return zeileBauen(
    [`${kueche ? 'Küchendrucker' : 'Drucker Theke'}: `, elementBauen('strong', null, name), art && hinweisBauen(art)],
    inlineBauen(
      elementBauen('button', { class: 'knopf-primaer', onclick: () => imHintergrund('Testdruck fehlgeschlagen', testdruck) }, '🖨 Testdruck'),
      kueche && drucker && elementBauen('button', { onclick: kuechendruckerEntfernen }, 'Entfernen'),
    ),
  );
}

function windowsDruckerKnopf(eintrag, gewaehlteAdresse) {
  const adresse = windowsAdresse(eintrag.name);
  const gewaehlt = adresse === gewaehlteAdresse;
  return elementBauen(
    'button',
    { class: gewaehlt ? 'druckerknopf gewaehlt' : 'druckerknopf', onclick: () => druckerWaehlen(adresse, eintrag.name) },
    elementBauen('strong', null, `${gewaehlt ? '● ' : ''}${eintrag.name}`),
    hinweisBauen(` ${eintrag.anschluss ?? ''}`),
    eintrag.standard === true && hinweisBauen(' · Windows-Standard'),
    eintrag.problem != null && eintrag.problem !== '' && elementBauen('span', { class: 'fehler' }, ` · ${eintrag.problem}`),
  );
}

function windowsListeBauen() {
  const liste = stationsZustand.windowsDrucker;
  let inhalt;
  if (liste == null) inhalt = hinweisBauen('Drucker werden gesucht …', 'p');
  else if (liste.length === 0) {
    inhalt = hinweisBauen(plattformText('keinDrucker'), 'p');
  } else {
    const gewaehlteAdresse = bearbeiteterDrucker()?.address;
    inhalt = liste.map((eintrag) => windowsDruckerKnopf(eintrag, gewaehlteAdresse));
  }
  return elementBauen(
    'div',
    { class: 'druckerliste' },
    inhalt,
    elementBauen('button', { class: 'knopf-leise', onclick: druckerListeNeuLaden }, '↻ Liste neu laden'),
  );
}

export function druckerAbschnittBauen() {
  const z = stationsZustand;
  return abschnittBauen(
    'Bondrucker',
    zeileBauen(
      'Drucker einrichten für',
      schnellwahlBauen([
        { text: 'Theke (voller Bon)', gewaehlt: z.druckZiel !== 'kueche', aktion: () => druckZielSetzen('theke') },
        { text: 'Küche (optional)', gewaehlt: z.druckZiel === 'kueche', aktion: () => druckZielSetzen('kueche') },
      ]),
    ),
    gewaehlterDruckerBauen(),
    z.druckZiel !== 'kueche' && z.druckerProblem != null &&
      elementBauen('p', { class: 'fehler' }, `Status: ${z.druckerProblem}`),
    elementBauen('h3', null, 'a) USB-Drucker über Windows (Herstellertreiber installiert)'),
    windowsListeBauen(),
    elementBauen('h3', null, 'b) Netzwerkdrucker direkt per IP (ohne Windows-Treiber)'),
    netzdruckerBauen(),
    netzStatuszeileBauen(),
  );
}
