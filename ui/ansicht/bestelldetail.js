// The detail pane of one order: everything staff need at the counter or for the driver, and
// the controls that move the order on.

import { elementBauen } from './element.js';
import { ablehnWahlBauen, annehmenKnopfBauen, bedienungEingaben, minutenWahlBauen } from './bedienung.js';
import { stationsZustand } from '../station/zustand.js';
import {
  ZAHLUNG,
  Kassierhinweis,
  Zahlungsstand,
  altersMarke,
  altersgrenze,
  betragText,
  nachlassListe,
  optionsName,
  statusText,
  uhrzeitLokal,
} from '../station/bestellung.js';
import {
  ausweisFehltMelden,
  bestellungVerzoegern,
  bonNachdrucken,
  kuechenbonNachdrucken,
  statusAnfordern,
} from '../aktionen/aktionen.js';
import { fahrerDialogOeffnen, fahrerWahlMoeglich, fahrerZeile, weiterschalten } from '../aktionen/fahrer.js';
import { imHintergrund } from '../station/protokoll.js';
import { listeOderLeer } from '../station/pruefen.js';

/**
 * The payment box's style class and text. A declined or cancelled order has nothing to collect,
 * whatever its payment fields say.
 * @returns {{klasse: 'offen'|'bezahlt'|'beendet', text: string}}
 */
export function zahlungsanzeige(b) {
  if (b.status === 'ABGELEHNT') return { klasse: 'beendet', text: 'ABGELEHNT – NICHTS KASSIEREN' };
  if (b.status === 'STORNIERT') return { klasse: 'beendet', text: 'STORNIERT – NICHTS KASSIEREN' };
  const label = b.paymentLabel ? ` (${b.paymentLabel})` : '';
  const stand = Zahlungsstand(b);
  if (stand === ZAHLUNG.ERSTATTET) return { klasse: 'bezahlt', text: `ERSTATTET${label}` };
  if (stand === ZAHLUNG.BEZAHLT) return { klasse: 'bezahlt', text: `ONLINE BEZAHLT${label}` };
  return { klasse: 'offen', text: `NICHT BEZAHLT – ${Kassierhinweis(b)}: ${betragText(b.totalCents)}` };
}

function istLieferung(b) {
  return b.type === 'LIEFERUNG';
}

/** One item line: what, options, allergen codes, note; the line amount at the right. */
function positionBauen(artikel) {
  const marke = altersMarke(artikel);
  const optionen = listeOderLeer(artikel.options).map((o) => optionsName(o?.name));
  const kennzeichen = [listeOderLeer(artikel.allergens).join(', '), listeOderLeer(artikel.additives).join(', ')]
    .filter((teil) => teil !== '')
    .join(' · ');
  return elementBauen(
    'li',
    { class: artikel.notHandedOver ? 'nicht-uebergeben' : null },
    elementBauen(
      'span',
      null,
      `${artikel.quantity}x ${artikel.name}`,
      artikel.sizeName ? ` ${artikel.sizeName}` : null,
      marke && ` · ${marke}`,
      optionen.length > 0 && elementBauen('span', { class: 'extras' }, optionen.join(', ')),
      kennzeichen !== '' && elementBauen('span', { class: 'extras' }, `Kennz.: ${kennzeichen}`),
      artikel.note ? elementBauen('span', { class: 'extras' }, `Anm.: ${artikel.note}`) : null,
    ),
    elementBauen('span', null, betragText(artikel.totalCents)),
  );
}

function knopf(text, aktion, klasse = null) {
  return elementBauen('button', { class: klasse, onclick: () => imHintergrund(`${text} fehlgeschlagen`, aktion) }, text);
}

function zeileAktionen(...kinder) {
  return elementBauen('div', { class: 'aktionen' }, ...kinder);
}

/** "Erledigt" for a delivery may ask for a driver first; a pickup is simply requested. */
function erledigen(b) {
  return istLieferung(b) ? weiterschalten(b, 'ERLEDIGT') : statusAnfordern(b, 'ERLEDIGT');
}

function neuBereich(b, imFlug) {
  return elementBauen(
    'div',
    null,
    istLieferung(b) && elementBauen('p', null, 'Lieferzeit wählen:'),
    istLieferung(b) && minutenWahlBauen(),
    zeileAktionen(annehmenKnopfBauen(b, imFlug)),
    ablehnWahlBauen(b, imFlug),
  );
}

function angenommenAktionen(b) {
  return zeileAktionen(
    istLieferung(b)
      ? knopf('🛵 Unterwegs', () => weiterschalten(b, 'UNTERWEGS'), 'knopf-primaer')
      : knopf('✓ Fertig zur Abholung', () => statusAnfordern(b, 'ABHOLBEREIT'), 'knopf-primaer'),
    knopf('Erledigt', () => erledigen(b)),
    knopf('+15 Min. verzögert', () => bestellungVerzoegern(b)),
  );
}

const AUSWEIS_STATI = new Set(['ANGENOMMEN', 'UNTERWEGS', 'ABHOLBEREIT', 'ERLEDIGT']);
const BEENDET = new Set(['ABGELEHNT', 'STORNIERT']);

/**
 * Everything the detail pane of the order is drawn from: the order, its accept and decline
 * controls, whether a kitchen printer is set, and the driver settings.
 */
export function bestelldetailEingaben(b) {
  const z = stationsZustand;
  return [b, ...bedienungEingaben(b), z.kuechenDrucker != null, z.fahrer];
}

/** @returns {HTMLElement} the detail pane of the order */
export function bestelldetailBauen(b) {
  const z = stationsZustand;
  const lieferung = istLieferung(b);
  const imFlug = z.sendet.has(b.id);
  const zahlung = zahlungsanzeige(b);
  const grenze = altersgrenze(b);
  const artText = lieferung ? 'Lieferung' : 'Abholung';
  const mitFahrer = fahrerWahlMoeglich(b) && !BEENDET.has(b.status);

  return elementBauen(
    'section',
    { class: 'detail', 'data-bestellung': String(b.id) },
    elementBauen(
      'div',
      null,
      elementBauen('span', { class: `abzeichen ${b.status === 'NEU' ? 'neu' : 'gruen'}` }, statusText(b.status) ?? ''),
      ` Bestellung #${b.number} · ${uhrzeitLokal(b.createdAt)} · ${lieferung ? 'LIEFERUNG' : 'ABHOLUNG'}`,
    ),
    elementBauen('div', { class: 'gross' }, b.customerName ?? ''),
    lieferung &&
      elementBauen(
        'div',
        { class: 'gross' },
        `${b.street ?? ''} ${b.houseNumber ?? ''}`,
        elementBauen('br'),
        `${b.zip ?? ''} ${b.city ?? ''}`,
      ),
    Boolean(b.floorBell) && elementBauen('div', null, b.floorBell),
    elementBauen('div', null, `Tel: ${b.customerPhone ?? ''}`),
    Boolean(b.requestedAt) && elementBauen('div', { class: 'anmerkung' }, `Wunschzeit: ${uhrzeitLokal(b.requestedAt)} Uhr`),
    Boolean(b.estimatedReadyAt) && b.status !== 'NEU' &&
      elementBauen('div', null, `${artText} zugesagt: ca. ${uhrzeitLokal(b.estimatedReadyAt)} Uhr`),
    mitFahrer &&
      elementBauen(
        'div',
        { class: 'fahrer-zeile' },
        elementBauen('span', null, fahrerZeile(b)),
        elementBauen('button', { onclick: () => fahrerDialogOeffnen(b) }, b.fahrer ? 'Fahrer ändern' : '🛵 Fahrer'),
      ),
    elementBauen('div', { class: `zahlung ${zahlung.klasse}` }, zahlung.text),
    b.ageCheck === true &&
      elementBauen(
        'div',
        { class: 'ab18-hinweis' },
        `AUSWEIS PRÜFEN – ${grenze}+`,
        elementBauen(
          'span',
          { class: 'extras' },
          b.ageFailedCents
            ? `Altersnachweis fehlte: Artikel für ${betragText(b.ageFailedCents)} nicht übergeben`
            : `Enthält Artikel ab ${grenze}`,
        ),
      ),
    elementBauen('ul', { class: 'positionen' }, listeOderLeer(b.items).map(positionBauen)),
    nachlassListe(b).map((n) => elementBauen('div', null, `${n.text} -${betragText(n.cents)}`)),
    Boolean(b.depositCents) && elementBauen('div', null, `Pfand ${betragText(b.depositCents)}`),
    Boolean(b.deliveryFeeCents) && elementBauen('div', null, `Liefergebühr ${betragText(b.deliveryFeeCents)}`),
    elementBauen('div', { class: 'gross' }, `GESAMT ${betragText(b.totalCents)}`),
    Boolean(b.note) && elementBauen('div', { class: 'anmerkung' }, `Anmerkung Kunde: ${b.note}`),
    Boolean(b.rejectReason) && elementBauen('div', { class: 'anmerkung' }, `Abgelehnt: ${b.rejectReason}`),
    b.status === 'NEU' && neuBereich(b, imFlug),
    b.status === 'ANGENOMMEN' && angenommenAktionen(b),
    (b.status === 'UNTERWEGS' || b.status === 'ABHOLBEREIT') &&
      zeileAktionen(knopf('✓ Erledigt', () => erledigen(b), 'knopf-primaer')),
    b.status !== 'NEU' && !BEENDET.has(b.status) &&
      zeileAktionen(
        knopf('🖨 Bon erneut drucken', () => bonNachdrucken(b)),
        z.kuechenDrucker != null && knopf('🍳 Küchenbon erneut', () => kuechenbonNachdrucken(b)),
      ),
    b.ageCheck === true && !b.ageFailedCents && AUSWEIS_STATI.has(b.status) &&
      zeileAktionen(
        knopf('Altersnachweis fehlte – Artikel nicht übergeben', () => ausweisFehltMelden(b), 'knopf-rot'),
      ),
  );
}
