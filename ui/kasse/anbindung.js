// The register link: pairing with the register program, the persistent booking queue and its
// sending run, the connection test and the search. Every request goes through the host
// (`tresiloAnfrage`), so the web view itself never talks to the LAN.
//
// The three storage keys are read whenever they are needed and never cached: the queue changes
// while a request is under way (new bookings, an unpairing), so every write starts from what is
// stored at that moment. Only the register key is held in memory.

import { umgebung } from '../station/umgebung.js';
import { hostBefehle, fehlerText } from '../station/host.js';
import {
  GESENDET_GRENZE,
  SCHLUESSEL,
  TRESILO_STANDARD,
  gekappteListe,
  gruppeLesen,
  wertLesen,
  wertSchreiben,
} from '../station/speicher.js';
import { listeOderLeer } from '../station/pruefen.js';
import { kassenBuchung } from './buchung.js';
import {
  GEHEIMNIS_NAME,
  KASSE_PORT,
  KASSE_STANDARD_ADRESSE,
  NACHLAUF_MS,
  PFAD_BESTELLUNGEN,
  PFAD_INFO,
  PFAD_KOPPELN,
  kassenFehlertext,
  kassenUebergabe,
  kassenZiel,
} from './regeln.js';

export const MELDUNG_SCHLUESSEL_UNGUELTIG = 'Ungültiger Schlüssel der Kasse.';
// eslint-disable-next-line no-control-regex -- control characters are exactly what is looked for
const STEUERZEICHEN = /[\u0000-\u001f\u007f]/;

/** A booking the register refuses this many times in a row is set aside. */
export const ABWEISUNGEN_BIS_BEISEITE = 3;

const leererStatus = () => ({ fehler: null, letzteBuchung: null });

let schluessel = null;
let beschaeftigt = false;
let status = leererStatus();
let beobachter = null;

/** Back to the state before start-up (tests). */
export function kasseZuruecksetzen() {
  schluessel = null;
  beschaeftigt = false;
  status = leererStatus();
  beobachter = null;
}

function kopplungLesen() {
  return gruppeLesen(SCHLUESSEL.tresilo, TRESILO_STANDARD);
}

function listeLesen(name) {
  return listeOderLeer(wertLesen(name));
}

const warteschlangeLesen = () => listeLesen(SCHLUESSEL.tresiloWarteschlange);
const warteschlangeSchreiben = (liste) => wertSchreiben(SCHLUESSEL.tresiloWarteschlange, liste);
const beiseiteLesen = () => listeLesen(SCHLUESSEL.tresiloBeiseite);
const beiseiteSchreiben = (liste) => wertSchreiben(SCHLUESSEL.tresiloBeiseite, liste);

function alsGesendetMerken(id) {
  const gesendet = listeLesen(SCHLUESSEL.tresiloGesendet);
  wertSchreiben(SCHLUESSEL.tresiloGesendet, gekappteListe(gesendet, id, GESENDET_GRENZE));
}

/** Paired: the key is in memory and the stored pairing has a time. */
export function kasseGekoppelt() {
  return schluessel != null && kopplungLesen().gekoppeltSeit != null;
}

/** The status lines of the settings screen; `wartend` is always counted afresh. */
export function kassenStatus() {
  return { wartend: warteschlangeLesen().length, fehler: status.fehler, letzteBuchung: status.letzteBuchung };
}

/**
 * The bookings set aside because the register refused them again and again, oldest first, each
 * with its order number and the register's text. They wait here until staff send or drop them.
 * @returns {{id: string | number, nummer: unknown, fehler: string}[]}
 */
export function kassenBeiseite() {
  return beiseiteLesen().map(({ id, nummer, fehler }) => ({ id, nummer, fehler }));
}

/** "Erneut senden": the set-aside booking goes back to the end of the queue and is sent now. */
export async function beiseiteErneutSenden(id) {
  const eintrag = beiseiteLesen().find((e) => e.id === id);
  if (!eintrag) return;
  beiseiteSchreiben(beiseiteLesen().filter((e) => e.id !== id));
  warteschlangeSchreiben([...warteschlangeLesen(), { ...eintrag, versuche: 0, abgewiesen: 0, fehler: null }]);
  await kassenSenden();
}

/** "Verwerfen": the set-aside booking never goes to the register. */
export function beiseiteVerwerfen(id) {
  beiseiteSchreiben(beiseiteLesen().filter((e) => e.id !== id));
}

/** Reads the register key (an unreadable key counts as none), then sends in the background. */
export async function kasseStarten(hoerer) {
  beobachter = typeof hoerer === 'function' ? hoerer : null;
  try {
    const gelesen = await hostBefehle.geheimnisLesen(GEHEIMNIS_NAME);
    schluessel = typeof gelesen === 'string' && gelesen !== '' ? gelesen : null;
  } catch (fehler) {
    schluessel = null;
    umgebung.konsole.warn(`Kassenschlüssel nicht lesbar: ${fehlerText(fehler)}`);
  }
  kassenSenden();
}

function jsonLesen(text) {
  try {
    return { wert: JSON.parse(text) };
  } catch (fehler) {
    return { fehler: new Error(fehlerText(fehler)) };
  }
}

async function anfrage(adresse, pfad, mitSchluessel, inhalt) {
  try {
    return await hostBefehle.tresiloAnfrage(kassenZiel(adresse), pfad, mitSchluessel, inhalt);
  } catch (fehler) {
    throw new Error(fehlerText(fehler));
  }
}

/** Pairs with the register by the code it shows; fails with a German message. */
export async function kassePaaren(adresse, code, geraet) {
  const kassenAdresse = String(adresse ?? '').trim() || KASSE_STANDARD_ADRESSE;
  const inhalt = JSON.stringify({ code: String(code ?? '').replace(/\D/g, ''), geraet });
  const antwort = await anfrage(kassenAdresse, PFAD_KOPPELN, null, inhalt);
  if (antwort.status !== 200) {
    throw new Error(kassenFehlertext(antwort.text, `Tresilo hat die Kopplung abgelehnt (${antwort.status}).`));
  }
  const gelesen = jsonLesen(antwort.text);
  if (gelesen.fehler) throw gelesen.fehler;
  const neu = gelesen.wert?.schluessel;
  if (typeof neu !== 'string' || neu === '') throw new Error('Tresilo hat keinen Schlüssel geschickt.');
  // The host refuses such a key in every request header; stored, it would fail only the first
  // booking, long after the pairing looked fine.
  if (STEUERZEICHEN.test(neu)) throw new Error(MELDUNG_SCHLUESSEL_UNGUELTIG);
  try {
    await hostBefehle.geheimnisSchreiben(GEHEIMNIS_NAME, neu);
  } catch (fehler) {
    throw new Error(fehlerText(fehler));
  }
  schluessel = neu;
  wertSchreiben(SCHLUESSEL.tresilo, { adresse: kassenAdresse, gekoppeltSeit: umgebung.jetzt() });
  status = leererStatus();
}

/** Unpairs; the register is not told, waiting bookings are dropped, the booked memory stays. */
export async function kasseTrennen() {
  try {
    await hostBefehle.geheimnisSchreiben(GEHEIMNIS_NAME, null);
  } catch (fehler) {
    // The link counts as unpaired all the same: without `gekoppeltSeit` the key is never used.
    umgebung.konsole.warn(`Kassenschlüssel nicht gelöscht: ${fehlerText(fehler)}`);
  }
  schluessel = null;
  wertSchreiben(SCHLUESSEL.tresilo, { adresse: kopplungLesen().adresse, gekoppeltSeit: null });
  warteschlangeSchreiben([]);
  beiseiteSchreiben([]);
  status = leererStatus();
}

function vorDerKopplung(b, gekoppeltSeit) {
  const erstellt = Date.parse(b.createdAt);
  return Number.isFinite(erstellt) && erstellt < gekoppeltSeit - NACHLAUF_MS;
}

/** Queues the order for the register when it qualifies, then sends in the background. */
export function kassenEinreihen(b) {
  if (!kasseGekoppelt() || !kassenUebergabe(b)) return;
  if (vorDerKopplung(b, kopplungLesen().gekoppeltSeit)) return;
  const warteschlange = warteschlangeLesen();
  const bekannt = (liste) => liste.some((e) => e.id === b.id);
  if (listeLesen(SCHLUESSEL.tresiloGesendet).includes(b.id) || bekannt(warteschlange) || bekannt(beiseiteLesen())) return;
  const jetzt = umgebung.jetzt();
  warteschlange.push({
    id: b.id,
    nummer: b.number,
    daten: JSON.stringify(kassenBuchung(b, jetzt)),
    seit: jetzt,
    versuche: 0,
    fehler: null,
  });
  warteschlangeSchreiben(warteschlange);
  kassenSenden();
}

function buchungsText(eintrag, text) {
  const gelesen = jsonLesen(text);
  if (gelesen.fehler) return status.letzteBuchung;
  const antwort = gelesen.wert ?? {};
  if (antwort.ergebnis === 'wartet') {
    return `Bestellung ${eintrag.nummer} wartet in Tresilo (${antwort.hinweis ?? 'bitte kassieren'}).`;
  }
  const bon = antwort.bonNr != null ? ` (Bon ${antwort.bonNr})` : '';
  return `Bestellung ${eintrag.nummer} in Tresilo gebucht${bon}.`;
}

// A refusal of this very booking: a client error other than "who are you" (401), "too slow"
// (408) and "too many" (429), which say nothing about the booking itself.
function istAbweisung(status) {
  return status >= 400 && status < 500 && ![401, 408, 429].includes(status);
}

/** One booking request: null when booked, else the failure text and whether the register refused the booking. */
async function buchen(ziel, eintrag) {
  let antwort;
  try {
    antwort = await hostBefehle.tresiloAnfrage(ziel, PFAD_BESTELLUNGEN, schluessel, eintrag.daten);
  } catch (fehler) {
    return { text: fehlerText(fehler), abweisung: false };
  }
  if (antwort.status === 200) {
    status.letzteBuchung = buchungsText(eintrag, antwort.text);
    return null;
  }
  if (antwort.status === 401) {
    return { text: kassenFehlertext(antwort.text, 'Tresilo kennt diesen PC nicht mehr. Bitte neu koppeln.'), abweisung: false };
  }
  return {
    text: kassenFehlertext(antwort.text, `Tresilo hat die Bestellung nicht angenommen (${antwort.status}).`),
    abweisung: istAbweisung(antwort.status),
  };
}

// Keeps a failed booking at the head of the queue (the run stops) or, refused once too often in
// a row, sets it aside so the bookings behind it go out; true when the run may go on.
function fehlschlagMerken(eintrag, { text, abweisung }) {
  const aktuell = warteschlangeLesen();
  const gespeichert = aktuell.find((e) => e.id === eintrag.id) ?? eintrag;
  const abgewiesen = abweisung ? (gespeichert.abgewiesen ?? 0) + 1 : 0;
  if (abgewiesen >= ABWEISUNGEN_BIS_BEISEITE) {
    warteschlangeSchreiben(aktuell.filter((e) => e.id !== eintrag.id));
    beiseiteSchreiben([...beiseiteLesen(), { ...gespeichert, versuche: (gespeichert.versuche ?? 0) + 1, abgewiesen, fehler: text }]);
    umgebung.konsole.warn(`Kasse: Buchung von Bestellung ${eintrag.nummer} beiseitegelegt: ${text}`);
    return true;
  }
  warteschlangeSchreiben(
    aktuell.map((e) => (e.id === eintrag.id ? { ...e, versuche: (e.versuche ?? 0) + 1, abgewiesen, fehler: text } : e)),
  );
  status.fehler = text;
  return false;
}

/**
 * Sends the waiting bookings in queue order, stopping at the first failure, unless that booking
 * is set aside (see `fehlschlagMerken`). Never fails.
 */
export async function kassenSenden() {
  if (beschaeftigt || !kasseGekoppelt()) return;
  beschaeftigt = true;
  try {
    const ziel = kassenZiel(kopplungLesen().adresse);
    for (const eintrag of warteschlangeLesen()) {
      // An unpairing during the run drops the queue and the key: what it dropped is not sent.
      if (schluessel == null) break;
      if (!warteschlangeLesen().some((e) => e.id === eintrag.id)) continue;
      const fehlschlag = await buchen(ziel, eintrag);
      if (fehlschlag === null) {
        warteschlangeSchreiben(warteschlangeLesen().filter((e) => e.id !== eintrag.id));
        alsGesendetMerken(eintrag.id);
        status.fehler = null;
        continue;
      }
      if (!fehlschlagMerken(eintrag, fehlschlag)) break;
    }
  } catch (fehler) {
    umgebung.konsole.error('Kassenversand fehlgeschlagen', fehler);
  } finally {
    beschaeftigt = false;
    try {
      beobachter?.();
    } catch (fehler) {
      umgebung.konsole.error('Kassenanzeige fehlgeschlagen', fehler);
    }
  }
}

/** Asks the register whether it knows this station; a German success text or a German failure. */
export async function kassenTest() {
  const antwort = await anfrage(kopplungLesen().adresse, PFAD_INFO, schluessel, null);
  if (antwort.status !== 200) throw new Error(`Tresilo antwortet nicht richtig (${antwort.status}).`);
  const gelesen = jsonLesen(antwort.text);
  if (gelesen.fehler) throw gelesen.fehler;
  if (gelesen.wert?.gekoppelt !== true) {
    throw new Error('Tresilo ist erreichbar, kennt diesen PC aber nicht. Bitte neu koppeln.');
  }
  return `Verbindung klappt (Tresilo ${gelesen.wert.version ?? ''}).`;
}

/** IPv4 addresses of this PC's network on which the register port is open. */
export function kassenSuche() {
  return hostBefehle.druckerSuchen(KASSE_PORT);
}
