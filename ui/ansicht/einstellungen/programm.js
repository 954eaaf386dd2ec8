// Section "Programm": start with the desktop session, screen-on, version and update check,
// reminder lead times, the driver settlement, unprinted receipts, the receipt preview of the
// selected order and unpairing this PC.

import { elementBauen } from '../element.js';
import { abschnittBauen, hinweisBauen, schalterBauen, zeileBauen } from './bausteine.js';
import { umgebung } from '../../station/umgebung.js';
import { hostBefehle } from '../../station/host.js';
import { SCHLUESSEL, wertSchreiben } from '../../station/speicher.js';
import { meldungZeigen, neuZeichnen, stationsZustand, wirksameDruckeinstellungen } from '../../station/zustand.js';
import { plattformText } from '../../station/plattform.js';
import { autostartUmschalten } from './laden.js';
import { vorlaufMinuten } from '../../alarm/erinnerung.js';
import { kopplungAufheben } from '../../station/kopplungsspeicher.js';
import { alleNachdrucken, warteschlangeEintraege } from '../../druck/warteschlange.js';
import { bonVorschau } from '../../bon/vorschau.js';
import { imHintergrund } from '../../station/protokoll.js';
import { dienstSenden } from '../../station/dienstzugang.js';
import { updatePruefen } from '../../aktualisierung/index.js';

export const FRAGE_TRENNEN =
  'Diesen PC wirklich vom Restaurant trennen? Danach kommen hier keine Bestellungen mehr an, bis er neu verbunden wird.';

function bildschirmUmschalten() {
  const z = stationsZustand;
  z.app = { ...z.app, bildschirmAn: !(z.app.bildschirmAn === true) };
  wertSchreiben(SCHLUESSEL.app, z.app);
  hostBefehle.wachModus(z.app.bildschirmAn).catch((fehler) => umgebung.konsole.warn('wach_modus fehlgeschlagen', fehler));
  neuZeichnen();
}

function fahrerAbrechnungAnfordern() {
  const gesendet = dienstSenden({ typ: 'fahrerAbrechnung' });
  meldungZeigen(gesendet ? 'Fahrer-Abrechnung wird gedruckt …' : 'Keine Verbindung zum Server.', 8000);
}

function trennen() {
  if (!umgebung.bestaetigen(FRAGE_TRENNEN)) return;
  imHintergrund('Trennen fehlgeschlagen', () => kopplungAufheben());
}

function autostartZeileBauen() {
  const an = stationsZustand.autostart;
  return zeileBauen(
    plattformText('autostart'),
    an == null ? hinweisBauen('…') : schalterBauen(an, () => imHintergrund('Autostart fehlgeschlagen', autostartUmschalten)),
  );
}

function warteschlangeZeileBauen() {
  const eintraege = warteschlangeEintraege();
  if (eintraege.length === 0) return null;
  return zeileBauen(
    elementBauen('span', { class: 'fehler' }, `${eintraege.length} Bon(s) nicht gedruckt: ${eintraege[0].fehler ?? ''}`),
    elementBauen('button', { onclick: () => imHintergrund('Nachdruck fehlgeschlagen', alleNachdrucken) }, 'Erneut drucken'),
  );
}

// The frame rebuilds the screen on every render; an opened preview stays open, as the scroll
// position does, instead of snapping shut under the reader's eyes.
function vorschauWarOffen() {
  return umgebung.dokument?.querySelector('.einstellungen details.bon-vorschau')?.open === true;
}

function vorschauBauen() {
  const z = stationsZustand;
  const b = z.gewaehlt != null ? z.bestellungen.get(z.gewaehlt) : null;
  if (!b) return null;
  return elementBauen(
    'details',
    { class: 'bon-vorschau', open: vorschauWarOffen() ? '' : null },
    elementBauen('summary', null, 'Bon-Vorschau der gewählten Bestellung'),
    elementBauen('pre', { class: 'bon' }, bonVorschau(b, z.kopplung?.restaurantName ?? '', wirksameDruckeinstellungen())),
  );
}

export function programmAbschnittBauen() {
  const z = stationsZustand;
  const k = z.kopplung;
  return abschnittBauen(
    'Programm',
    autostartZeileBauen(),
    zeileBauen(
      'Bildschirm nie ausschalten (PC schläft ohnehin nicht ein, solange die App läuft)',
      schalterBauen(z.app.bildschirmAn === true, bildschirmUmschalten),
    ),
    zeileBauen(
      `Version ${z.appVersion} · Server ${k?.apiUrl ?? ''} · Gerät „${k?.geraetName ?? ''}“`,
      elementBauen(
        'button',
        { onclick: () => imHintergrund('Update-Prüfung fehlgeschlagen', () => updatePruefen(true)) },
        'Nach Update suchen',
      ),
    ),
    zeileBauen(
      'Erinnerung an Vorbestellungen',
      hinweisBauen(
        `Abholung ${vorlaufMinuten({ type: 'ABHOLUNG' })} Min., Lieferung ${vorlaufMinuten({ type: 'LIEFERUNG' })} Min. vor der Wunschzeit`,
      ),
    ),
    z.fahrer?.modus !== 'AUS' &&
      elementBauen('div', { class: 'aktionen' },
        elementBauen('button', { onclick: fahrerAbrechnungAnfordern }, '🛵 Fahrer-Abrechnung heute drucken')),
    warteschlangeZeileBauen(),
    vorschauBauen(),
    elementBauen('div', { class: 'aktionen' }, elementBauen('button', { class: 'knopf-rot', onclick: trennen }, 'PC vom Restaurant trennen')),
  );
}
