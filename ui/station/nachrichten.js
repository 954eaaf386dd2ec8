// Applies every message from the Service to the station's state. Each dispatch changes the
// order store before its first wait, so orders are stored in the order they arrived even when
// an earlier dispatch is still waiting.

import { umgebung } from './umgebung.js';
import { bestellungGueltig } from './bestellung.js';
import { hakenRufen } from './haken.js';
import { istObjekt, listeOderLeer } from './pruefen.js';
import {
  FAHRER_STANDARD,
  bestellungSpeichern,
  bestellungWaehlen,
  bestellungenErsetzen,
  druckerUebernehmen,
  istGekoppelt,
  meldungZeigen,
  neuZeichnen,
  popupVerbergen,
  stationsZustand,
  wirksameDruckeinstellungen,
} from './zustand.js';
import { kopplungAufheben, kopplungNamenSetzen } from './kopplungsspeicher.js';

export const TEXT_ENTFERNT = 'Dieser PC wurde im Dashboard entfernt. Bitte neu verbinden.';
export const TEXT_ABRECHNUNG_OK = 'Fahrer-Abrechnung gedruckt.';
export const TEXT_ABRECHNUNG_FEHLER = 'Fahrer-Abrechnung konnte nicht gedruckt werden – Drucker prüfen.';

function fahrerAus(wert) {
  if (!istObjekt(wert)) return { ...FAHRER_STANDARD, liste: [] };
  const fahrer = { ...FAHRER_STANDARD, ...wert };
  const liste = Array.isArray(wert.liste) ? wert.liste : [];
  fahrer.liste = liste.filter(istObjekt);
  if (fahrer.liste.length < liste.length) {
    umgebung.konsole.warn(`Dienst: ${liste.length - fahrer.liste.length} ungültige(r) Fahrer verworfen`);
  }
  return fahrer;
}

function fahrerUebernehmen(wert) {
  stationsZustand.fahrer = fahrerAus(wert);
  hakenRufen('fahrerAufBonSetzen', stationsZustand.fahrer.aufBon === true);
}

function schrittRufen(text, haken, b) {
  try {
    hakenRufen(haken, b);
  } catch (fehler) {
    umgebung.konsole.error(text, fehler);
  }
}

/** An order the Service sent again whole (greeting, status update): register hand-off and print. */
function wiederGekommen(b) {
  schrittRufen('Kassenübergabe fehlgeschlagen', 'kassenEinreihen', b);
  schrittRufen('Nachgeholter Druck fehlgeschlagen', 'annahmeNachholen', b);
}

/**
 * Applies one message to `stationsZustand`, then looks for a due reminder, brings the alarm in
 * line and renders. Messages it cannot use change nothing.
 * @param {{typ: string}} nachricht
 */
export async function nachrichtVerarbeiten(nachricht) {
  const regel = Object.hasOwn(REGELN, nachricht?.typ) ? REGELN[nachricht.typ] : null;
  if (regel) await regel(nachricht);
  await hakenRufen('erinnerungPruefen');
  await hakenRufen('alarmAbgleichen');
  neuZeichnen();
}

const REGELN = {
  hallo: begruessung,
  bestellung: neueBestellung,
  'bestellung.status': statusAenderung,
  einstellungen: (n) => {
    if (istObjekt(n.drucker)) druckerUebernehmen(n.drucker);
  },
  fahrer: (n) => fahrerUebernehmen(n.fahrer),
  fahrerAbrechnung: abrechnungDrucken,
  pause: (n) => {
    stationsZustand.pause = typeof n.an === 'boolean' ? n.an : null;
  },
  entfernt: () => kopplungAufheben(TEXT_ENTFERNT),
  fehler: hinweisZeigen,
  hinweis: hinweisZeigen,
};

async function begruessung(n) {
  const z = stationsZustand;
  if (istObjekt(n.drucker)) druckerUebernehmen(n.drucker);
  fahrerUebernehmen(n.fahrer);
  z.pause = typeof n.pause === 'boolean' ? n.pause : null;
  z.logoUrl = typeof n.logoUrl === 'string' && n.logoUrl !== '' ? n.logoUrl : null;

  if (Array.isArray(n.bestellungen)) {
    bestellungenUebernehmen(n.bestellungen);
  } else {
    umgebung.konsole.warn('Dienst: Begrüßung ohne Bestellliste – Bestellungen bleiben wie sie sind');
  }

  await namenAbgleichen(n);
}

function bestellungenUebernehmen(liste) {
  const z = stationsZustand;
  const vorher = new Set(z.bestellungen.keys());
  const gueltig = liste.filter(bestellungGueltig);
  if (gueltig.length < liste.length) {
    umgebung.konsole.warn(`Dienst: ${liste.length - gueltig.length} ungültige Bestellung(en) in der Begrüßung verworfen`);
  }
  for (const b of bestellungenErsetzen(gueltig)) wiederGekommen(b);
  if (vorher.size === 0) return;
  const n = [...z.bestellungen.keys()].filter((id) => !vorher.has(id)).length;
  if (n > 0) meldungZeigen(`${n} Bestellung(en) nach der Unterbrechung nachgeladen.`, 10000);
}

async function namenAbgleichen(n) {
  const k = stationsZustand.kopplung;
  if (!istGekoppelt()) return;
  const restaurantName = typeof n.restaurant?.name === 'string' ? n.restaurant.name : k.restaurantName;
  const geraetName = typeof n.geraet?.name === 'string' ? n.geraet.name : k.geraetName;
  await kopplungNamenSetzen(restaurantName, geraetName);
}

function neueBestellung(n) {
  const z = stationsZustand;
  const b = n.bestellung;
  if (!bestellungGueltig(b)) return;
  if (z.bestellungen.has(b.id) && b.status !== 'NEU') return;
  bestellungSpeichern(b);
  if (b.status !== 'NEU') return;
  // The pop-up shows again; a showing reminder gives way (erinnerungPruefen) until it is answered.
  popupVerbergen(null);
  if (z.ansicht === 'liste') bestellungWaehlen(b.id);
}

async function statusAenderung(n) {
  const z = stationsZustand;
  const b = n.bestellung;
  if (!bestellungGueltig(b)) return;
  wiederGekommen(bestellungSpeichern(b));
  if (z.erinnerung === b.id && b.status !== 'ANGENOMMEN') await hakenRufen('erinnerungBeenden', 'erledigt');
}

function abrechnungDrucken(n) {
  const z = stationsZustand;
  if (!istGekoppelt()) return;
  const lauf = Promise.resolve().then(() => {
    const druck = hakenRufen('fahrerAbrechnungDrucken', z.kopplung.restaurantName, n.tag, listeOderLeer(n.zeilen),
      wirksameDruckeinstellungen().paperWidth);
    // an empty seam gives no promise: nothing was printed, and the settlement must not say so
    if (druck === undefined) throw new Error('Druckfunktion ist nicht eingebaut');
    return druck;
  });
  // Nobody waits for the print; its outcome arrives later as a message.
  lauf.then(
    () => meldungZeigen(TEXT_ABRECHNUNG_OK, 5000),
    (fehler) => {
      umgebung.konsole.warn('Fahrer-Abrechnung nicht gedruckt', fehler);
      meldungZeigen(TEXT_ABRECHNUNG_FEHLER, 10000);
    },
  );
}

function hinweisZeigen(n) {
  if (typeof n.text === 'string' && n.text !== '') meldungZeigen(n.text, 8000);
}
