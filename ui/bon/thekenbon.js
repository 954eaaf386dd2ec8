// The counter receipt: the full document for counter, driver and guest.

import { BonSchreiber } from './bonschreiber.js';
import { passendeVariante, umbrechen, zeichenProZeile } from './umbruch.js';
import { grosseZeile, textZeile } from './zeilen.js';
import {
  Kassierhinweis, ZAHLUNG, Zahlungsstand, altersMarke, altersgrenze, anmerkungOhneVorfuehrung, betragText,
  datumZeitBerlin, nachlassListe, optionsName, uhrzeitBerlin, zuKassierenCents,
} from '../station/bestellung.js';
import { hakenSetzen } from '../station/haken.js';

/** Host of the maps service whose driving directions go into the navigation QR code. */
export const KARTENDIENST = 'https://www.google.com';

// The receipt's own copy of the Service's "print the driver" switch. It starts
// on, so receipts printed before the first greeting (a restored queue) still
// show the driver.
let fahrerAufBon = true;

/** @param {unknown} an the Service's `fahrer.aufBon` */
export function fahrerAufBonSetzen(an) {
  fahrerAufBon = Boolean(an);
}


hakenSetzen({ fahrerAufBonSetzen });

/** @typedef {{paperWidth?: number, mapsQr?: boolean, kitchenFooter?: boolean}} Druckeinstellungen */

const text = (wert) => (wert == null ? '' : String(wert));
const zahl = (wert) => Number(wert) || 0;
const istLieferung = (b) => b.type === 'LIEFERUNG';
const istVorfuehrung = (b) => text(b.vorfuehrung) !== '';

/** The guest's note for paper: a demonstration order's note loses its demo prefix. */
export function kundenAnmerkung(b) {
  const notiz = istVorfuehrung(b) ? anmerkungOhneVorfuehrung(b.note, b.vorfuehrung) : b.note;
  return notiz == null || String(notiz).trim() === '' ? null : String(notiz);
}

/** Percent-encoding of a URI component; lone surrogates would make encodeURIComponent throw. */
function uriTeil(wert) {
  return encodeURIComponent(text(wert).replace(/[\ud800-\udfff]/gu, '\ufffd'));
}

/** Driving directions to the delivery address, for the navigation QR code. */
export function navigationsAdresse(b) {
  const adresse = `${text(b.street)} ${text(b.houseNumber)}, ${text(b.zip)} ${text(b.city)}`;
  return `${KARTENDIENST}/maps/dir/?api=1&destination=${uriTeil(adresse)}&travelmode=driving&dir_action=navigate`;
}

/**
 * @param {object} b order record
 * @param {string} restaurantName
 * @param {Druckeinstellungen} [einstellungen]
 * @returns {Uint8Array}
 */
export function bonErstellen(b, restaurantName, einstellungen = {}) {
  const s = new BonSchreiber(zeichenProZeile(einstellungen.paperWidth));
  kopf(s, b, restaurantName);
  ausweisHinweisOben(s, b);
  artUndZeit(s, b);
  kunde(s, b);
  for (const artikel of Array.isArray(b.items) ? b.items : []) artikelZeilen(s, artikel);
  summen(s, b);
  zahlung(s, b);
  ausweisHinweisUnten(s, b);
  s.ausrichtung('links');
  const notiz = kundenAnmerkung(b);
  if (notiz !== null) s.absatz(`Anmerkung Kunde: ${notiz}`);
  qrCode(s, b, einstellungen);
  if (einstellungen.kitchenFooter) {
    s.trenner().ausrichtung('mitte').zeile('Bestellbeleg – kein Kassenbon').zeile('Bitte in der Kasse buchen');
  }
  return s.vorschubUndSchnitt().ergebnis();
}

function kopf(s, b, restaurantName) {
  const name = istVorfuehrung(b) ? b.vorfuehrung : restaurantName;
  s.trenner('=').ausrichtung('mitte').gross(true).fett(true);
  for (const zeile of umbrechen(text(name), Math.floor(s.breite / 2)).slice(0, 2)) s.zeile(zeile);
  s.gross(false).fett(false);
  if (istVorfuehrung(b)) s.zeile('- Vorführung / Testbestellung -');
  textZeile(s, `Bestellung #${text(b.number)}`);
  s.zeile(datumZeitBerlin(b.createdAt)).trenner('=');
}

function ausweisHinweisOben(s, b) {
  if (b.ageCheck !== true) return;
  const kennung = `${altersgrenze(b)}+`;
  const zeile = passendeVariante(
    [`*** AUSWEIS PRÜFEN – ${kennung} ***`, `AUSWEIS PRÜFEN ${kennung}`, `AUSWEIS ${kennung}`],
    Math.floor(s.breite / 2),
  );
  s.invers(true).gross(true).fett(true);
  grosseZeile(s, zeile);
  s.gross(false).fett(false).invers(false).trenner('=');
}

function artUndZeit(s, b) {
  const art = istLieferung(b) ? 'LIEFERUNG' : 'ABHOLUNG';
  s.gross(true).fett(true).zeile(passendeVariante([`*** ${art} ***`, `* ${art} *`, art], Math.floor(s.breite / 2)));
  s.gross(false).fett(false);
  if (b.estimatedReadyAt) {
    s.zeile(`${istLieferung(b) ? 'Lieferzeit' : 'Abholzeit'}: ca. ${uhrzeitBerlin(b.estimatedReadyAt)}`);
  } else if (b.requestedAt) {
    s.zeile(`Wunschzeit: ${uhrzeitBerlin(b.requestedAt)}`);
  }
  s.zeile();
}

function kunde(s, b) {
  s.ausrichtung('links').gross(true).fett(true).grossAbsatz(text(b.customerName).toUpperCase());
  if (istLieferung(b)) {
    s.grossAbsatz([...text(b.street).split(/\s+/), text(b.houseNumber).trim()]);
    s.grossAbsatz([text(b.zip).trim(), ...text(b.city).split(/\s+/)]);
  }
  s.gross(false).fett(false).fett(true);
  if (b.floorBell) s.absatz(text(b.floorBell));
  textZeile(s, `Tel: ${text(b.customerPhone)}`);
  if (istLieferung(b) && fahrerAufBon && b.fahrer) {
    const kuerzel = text(b.fahrer.kuerzel);
    textZeile(s, `FAHRER: ${text(b.fahrer.name)}${kuerzel !== '' ? ` (${kuerzel})` : ''}`);
  }
  s.fett(false).trenner();
}

function artikelZeilen(s, artikel) {
  const marke = altersMarke(artikel);
  const menge = `${text(artikel.quantity)}x `;
  const links = (artikel.notHandedOver ? 'NICHT ÜBERGEBEN: ' : '')
    + `${menge}${text(artikel.name)}`
    + (artikel.sizeName ? ` ${artikel.sizeName}` : '')
    + (marke ? ` [${marke}]` : '');
  s.fett(true).zweispaltig(links, betragText(artikel.totalCents), 0, false, 'erste', menge.length).fett(false);
  for (const option of Array.isArray(artikel.options) ? artikel.options : []) {
    const name = optionsName(option?.name);
    const zaehler = /^(\d+)x /.exec(text(option?.name));
    const preis = zahl(option?.priceCents);
    const rechts = preis !== 0 ? betragText(preis * zahl(artikel.quantity)) : '';
    s.zweispaltig(name, rechts, 3, false, 'letzte', zaehler ? zaehler[1].length + 2 : 2);
  }
  const codes = [artikel.allergens, artikel.additives]
    .map((liste) => (Array.isArray(liste) ? liste.join(',') : ''))
    .filter((teil) => teil !== '')
    .join(' / ');
  if (codes !== '') s.absatz(`Kennz.: ${codes}`, 3);
  if (artikel.note) s.absatz(`Anm.: ${artikel.note}`, 3);
}

function summen(s, b) {
  s.trenner();
  for (const zeile of nachlassListe(b)) s.zweispaltig(text(zeile?.text), '-' + betragText(zeile?.cents));
  if (zahl(b.depositCents) !== 0) s.zweispaltig('Pfand', betragText(b.depositCents));
  if (zahl(b.deliveryFeeCents) !== 0) s.zweispaltig('Liefergebühr', betragText(b.deliveryFeeCents));
  s.gross(true).fett(true).zweispaltig('GESAMT', betragText(b.totalCents), 0, true).gross(false).fett(false);
  s.trenner('=').ausrichtung('mitte');
}

function zahlung(s, b) {
  const stand = Zahlungsstand(b);
  if (stand === ZAHLUNG.ERSTATTET) {
    s.fett(true).zeile('ERSTATTET – NICHT KASSIEREN').fett(false);
  } else if (stand === ZAHLUNG.BEZAHLT) {
    s.invers(true).fett(true).zeile(' >>> BEREITS BEZAHLT <<< ').invers(false).fett(false);
    const art = b.paymentLabel ? text(b.paymentLabel) : b.paymentMethod === 'ONLINE' ? 'online bezahlt' : 'bezahlt';
    textZeile(s, `(${art})`);
  } else {
    const halb = Math.floor(s.breite / 2);
    s.gross(true).fett(true).zeile(passendeVariante(['!!! NICHT BEZAHLT !!!', '! NICHT BEZAHLT !', 'NICHT BEZAHLT'], halb));
    const hinweis = Kassierhinweis(b);
    const betrag = betragText(zuKassierenCents(b));
    if (`${hinweis}: ${betrag}`.length <= halb) {
      s.zeile(`${hinweis}: ${betrag}`);
    } else {
      s.grossAbsatz(`${hinweis}:`);
      grosseZeile(s, betrag);
    }
    s.gross(false).fett(false);
  }
  s.trenner('=');
}

function ausweisHinweisUnten(s, b) {
  if (b.ageCheck !== true) return;
  s.fett(true);
  textZeile(s, `AUSWEIS PRÜFEN – Artikel ab ${altersgrenze(b)}`);
  s.fett(false);
  textZeile(s, 'Ohne Ausweis Artikel nicht übergeben');
  if (zahl(b.ageFailedCents) !== 0) {
    s.fett(true);
    textZeile(s, `Nicht übergeben: ${betragText(b.ageFailedCents)}`);
    s.fett(false);
  }
  s.trenner('=');
}

function qrCode(s, b, einstellungen) {
  if (!istLieferung(b)) return;
  if (b.fahrerLink) {
    s.ausrichtung('mitte').qr(text(b.fahrerLink))
      .fett(true).zeile('Fahrer: beim Losfahren scannen').fett(false);
    textZeile(s, 'Gast sieht dann: unterwegs + Route');
    s.ausrichtung('links');
  } else if (einstellungen.mapsQr) {
    s.ausrichtung('mitte').qr(navigationsAdresse(b)).zeile('Navigation für den Fahrer').ausrichtung('links');
  }
}
