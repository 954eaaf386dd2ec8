// A station whose host bridge answers `tresilo_anfrage`, either from a script of answers (one
// function per test) or by really sending the request to sim/kasse on loopback, as the host does.

import { testUmgebung } from '../hilfen/umgebung.js';
import { FalscheBruecke } from '../hilfen/host.js';
import { kasseZuruecksetzen } from '../../../ui/kasse/anbindung.js';
import '../../../ui/kasse/index.js';

/** Sends one register request the way the host does, to loopback only. */
export async function anSimulator({ adresse, pfad, schluessel, inhalt }) {
  if (!/^127\.0\.0\.1:\d+$/.test(adresse)) throw new Error(`Testhost verbindet nur mit Loopback, nicht mit ${adresse}`);
  const kopf = {};
  if (schluessel != null) kopf.Authorization = `Bearer ${schluessel}`;
  if (inhalt != null) kopf['Content-Type'] = 'application/json; charset=utf-8';
  try {
    const antwort = await fetch(`http://${adresse}${pfad}`, { method: inhalt == null ? 'GET' : 'POST', headers: kopf, body: inhalt ?? undefined });
    return { status: antwort.status, text: await antwort.text() };
  } catch {
    throw new Error('Tresilo ist nicht erreichbar (ist die Kasse eingeschaltet und Tresilo geöffnet?).');
  }
}

/**
 * @param {{anfrage?: (argumente: object) => unknown, speicher?: object, jetzt?: () => number}} [optionen]
 */
export function kassenUmgebung(optionen = {}) {
  kasseZuruecksetzen();
  const bruecke = new FalscheBruecke({ tresilo_anfrage: optionen.anfrage ?? anSimulator });
  const umg = testUmgebung({ bruecke, speicher: optionen.speicher, jetzt: optionen.jetzt });
  return { ...umg, anfragen: () => bruecke.befehle('tresilo_anfrage').map((a) => a.argumente) };
}

/** A stored pairing with the key in the fake secret store, as a restart would find it. */
export function gekoppelterSpeicher(adresse, gekoppeltSeit, mehr = {}) {
  return { tresilo: JSON.stringify({ adresse, gekoppeltSeit }), ...mehr };
}

/** A finished order with everything the booking record reads. */
export function fertigeBestellung(mehr = {}) {
  return {
    id: 'b-1',
    number: 17,
    status: 'ERLEDIGT',
    type: 'LIEFERUNG',
    createdAt: '2026-12-14T09:00:00.000Z',
    customerName: 'Anna Müller',
    paymentMethod: 'BAR',
    paymentStatus: 'OFFEN',
    paymentLabel: 'Barzahlung',
    items: [{ name: 'Pizza', quantity: 1, totalCents: 1000, options: [] }],
    totalCents: 1000,
    ...mehr,
  };
}
