// New orders, the pop-up, acceptance and decline, reminders, drivers and the list in Chromium
// against the simulated Service.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { PNG } from 'pngjs';
import { bildSichern, stationOeffnen, textVon, umgebungStarten, warteAufText } from './hilfen/browser.js';
import { abholung, inMinuten, lieferung, uhrzeit } from './hilfen/bestellungen.js';
import { listeBeruhigen } from './hilfen/liste.js';

let u;
before(async () => {
  u = await umgebungStarten();
});
after(() => u?.beenden());

function statusAnfrage(dienst, orderId, status) {
  return dienst.warteAufNachricht((n) => n.typ === 'status' && n.orderId === orderId && n.status === status);
}

test('eine neue Lieferung zeigt das Hinweisfenster und wird mit 45 Minuten angenommen', async (t) => {
  const { seite, dienst, fehler } = await stationOeffnen(u, t, { gekoppelt: true });
  const b = dienst.bestellungSenden(lieferung({ note: 'Bitte klingeln' }));
  await seite.locator('.popup.hinweisfenster').waitFor();
  assert.equal(await seite.locator('.popup.hinweisfenster').getAttribute('role'), 'alertdialog');
  assert.equal(await textVon(seite, '.hinweis-kasten h2'), '🔔 NEUE BESTELLUNG');
  assert.equal(await seite.locator('.hinweis-kasten .weitere').count(), 0);
  assert.equal(await textVon(seite, '.hinweis-kopf'), `#${b.number} 🛵 LIEFERUNG 20,00 €`);
  assert.equal(await textVon(seite, '.hinweis-kasten .kunde'), 'Anna Müller · Hauptstraße 12, 10115 Berlin');
  assert.equal(await textVon(seite, '.hinweis-kasten .zahlung-kurz.offen'), 'NICHT BEZAHLT – BAR KASSIEREN: 20,00 €');
  assert.deepEqual(await seite.locator('.hinweis-kasten .artikel').allInnerTexts(),
    ['1x Pizza Margherita 32 cm · 2x Coca-Cola 0,33 l', 'Anmerkung: Bitte klingeln']);
  assert.equal(await textVon(seite, 'header .abzeichen.neu'), '1 neu');
  await bildSichern(seite, 'hinweisfenster');

  const popup = seite.locator('.hinweis-kasten');
  await popup.getByRole('button', { name: '45 Min.' }).click();
  // The view follows the click in a task of its own.
  await warteAufText(seite, '.hinweis-kasten .schnellwahl .gewaehlt', '45 Min.');
  assert.equal(await textVon(seite, '.hinweis-kasten .schnellwahl .gewaehlt'), '45 Min.');
  dienst.antwortSetzen({ spaet: 3000 });
  const annehmen = popup.getByRole('button', { name: '✓ ANNEHMEN · Lieferung in 45 Min.' });
  const anfrage = statusAnfrage(dienst, b.id, 'ANGENOMMEN');
  await annehmen.click();
  // While the Service has not answered, every accept button of the order is busy.
  await popup.getByRole('button', { name: 'Wird gesendet …' }).waitFor();
  assert.equal(await popup.getByRole('button', { name: 'Wird gesendet …' }).isDisabled(), true);
  assert.equal(await popup.getByRole('button', { name: '✕ Ablehnen' }).isDisabled(), true);
  assert.equal(await seite.locator('.detail .knopf-gruen').innerText(), 'Wird gesendet …');
  const gesendet = await anfrage;
  assert.equal(gesendet.minuten, 45);
  assert.equal(gesendet.aktion, 'annehmen');

  await seite.locator('.popup').waitFor({ state: 'detached' });
  const zugesagt = dienst.bestellungen.get(b.id).estimatedReadyAt;
  await warteAufText(seite, '.detail', `Lieferung zugesagt: ca. ${uhrzeit(zugesagt)} Uhr`);
  assert.equal(await textVon(seite, '.detail .abzeichen'), 'In Arbeit');
  assert.equal(await textVon(seite, '.karte.aktiv .abzeichen.gruen'), 'In Arbeit');
  assert.deepEqual(await seite.locator('.detail .aktionen button').allInnerTexts(),
    ['🛵 Unterwegs', 'Erledigt', '+15 Min. verzögert', '🖨 Bon erneut drucken']);
  assert.equal(await seite.locator('header .abzeichen.neu').count(), 0);
  // The delivery time stays chosen for the next order.
  assert.equal(await seite.evaluate(async () => (await import('/station/zustand.js')).stationsZustand.minuten), 45);
  await bildSichern(seite, 'angenommen');
  assert.deepEqual(fehler, []);
});

test('unter dem Pop-up fehlen die Knopfschatten, ohne dass ein Pixel sichtbar anders wird', async (t) => {
  const bestellungen = ['ANGENOMMEN', 'UNTERWEGS', 'ERLEDIGT'].map((status, i) =>
    lieferung({ status, createdAt: new Date(Date.now() - (i + 1) * 60000).toISOString() }));
  const { seite, dienst, fehler } = await stationOeffnen(u, t, { gekoppelt: true, bestellungen });
  dienst.bestellungSenden(lieferung());
  await seite.locator('.popup.hinweisfenster').waitFor();
  await seite.mouse.move(0, 0);
  // One frame of the pulse, held still, photographed with and without the shadows underneath.
  await seite.evaluate(() => document.getAnimations().forEach((a) => { a.pause(); a.currentTime = 300; }));
  assert.deepEqual(new Set(await seite.locator('.inhalt button').evaluateAll(
    (knoepfe) => knoepfe.map((k) => getComputedStyle(k).boxShadow))), new Set(['none']));
  const ohne = PNG.sync.read(await seite.screenshot());
  await seite.addStyleTag({ content: '.app > :not(.popup) button { box-shadow: 0 1px 2px #00000014 !important; }' });
  const mit = PNG.sync.read(await seite.screenshot());
  let groessteAbweichung = 0;
  for (let i = 0; i < mit.data.length; i++) {
    groessteAbweichung = Math.max(groessteAbweichung, Math.abs(mit.data[i] - ohne.data[i]));
  }
  assert.ok(groessteAbweichung <= 2, `largest difference ${groessteAbweichung} of 255`);
  assert.deepEqual(fehler, []);
});

// The pop-up box's shadow is a picture blurred once; it must look like the blurred CSS shadow it
// stands for, in the same pulse frame, and like a shadow at all.
test('der vorgefertigte Schatten des Pop-ups sieht aus wie der berechnete', async (t) => {
  const { seite, dienst, fehler } = await stationOeffnen(u, t, { gekoppelt: true });
  dienst.bestellungSenden(lieferung({ note: 'Bitte klingeln' }));
  await seite.locator('.popup.hinweisfenster').waitFor();
  await seite.mouse.move(0, 0);
  await seite.evaluate(() => document.getAnimations().forEach((a) => { a.pause(); a.currentTime = 300; }));
  await seite.waitForFunction(() => [...document.images].every((b) => b.complete)
    && getComputedStyle(document.querySelector('.hinweis-kasten'), '::before').borderImageSource.includes('kastenschatten.png'));
  const bild = async (stil) => {
    const tag = stil ? await seite.addStyleTag({ content: stil }) : null;
    const png = PNG.sync.read(await seite.screenshot());
    await tag?.evaluate((e) => e.remove());
    return png;
  };
  const vorgefertigt = await bild(null);
  const berechnet = await bild('.hinweis-kasten::before { display: none } .hinweis-kasten { box-shadow: 0 20px 60px #00000059 }');
  const keiner = await bild('.hinweis-kasten::before { display: none }');
  const abweichung = (a, b) => {
    let groesste = 0;
    for (let i = 0; i < a.data.length; i++) groesste = Math.max(groesste, Math.abs(a.data[i] - b.data[i]));
    return groesste;
  };
  assert.ok(abweichung(vorgefertigt, berechnet) <= 3, `largest difference ${abweichung(vorgefertigt, berechnet)} of 255`);
  assert.ok(abweichung(keiner, berechnet) >= 30, 'the CSS shadow shows at all');
  assert.deepEqual(fehler, []);
});

test('ein Neuzeichnen zwischen Drücken und Loslassen verschluckt den Klick auf ANNEHMEN nicht', async (t) => {
  const { seite, dienst, fehler } = await stationOeffnen(u, t, { gekoppelt: true });
  const b = dienst.bestellungSenden(abholung());
  const knopf = seite.locator('.hinweis-kasten .knopf-gruen');
  await knopf.waitFor();
  const { x, y, width, height } = await knopf.boundingBox();
  await seite.mouse.move(x + width / 2, y + height / 2);
  await seite.mouse.down();
  // A message from the Service renders while the button is held down.
  dienst.hinweisSenden('Neuzeichnen bitte');
  await seite.waitForFunction(async () => (await import('/station/zustand.js')).stationsZustand.meldung === 'Neuzeichnen bitte');
  const anfrage = statusAnfrage(dienst, b.id, 'ANGENOMMEN');
  await seite.mouse.up();
  await anfrage;
  await warteAufText(seite, '.warnleiste', 'Neuzeichnen bitte');
  assert.deepEqual(fehler, []);
});

test('Ablehnen geht nur mit Grund und nach der Rückfrage; der Grund übersteht ein Neuzeichnen', async (t) => {
  const station = await stationOeffnen(u, t, { gekoppelt: true });
  const { seite, dienst, dialoge } = station;
  const andere = dienst.bestellungSenden(lieferung({ status: 'ANGENOMMEN', estimatedReadyAt: inMinuten(20) }));
  const b = dienst.bestellungSenden(abholung({ requestedAt: inMinuten(20), paymentMethod: 'ONLINE', paymentStatus: 'BEZAHLT' }));
  const popup = seite.locator('.hinweis-kasten');
  await popup.waitFor();
  // A pickup for the guest's time: no time buttons, the plain accept button.
  assert.equal(await popup.locator('.schnellwahl').count(), 0);
  await popup.getByText('Abholzeit: Wunschzeit des Gastes').waitFor();
  await popup.getByRole('button', { name: '✓ ANNEHMEN', exact: true }).waitFor();
  assert.equal(await textVon(seite, '.hinweis-kasten .zahlung-kurz.bezahlt'), 'ONLINE BEZAHLT (Zahlung im Laden)');

  await popup.getByRole('button', { name: '✕ Ablehnen' }).click();
  await warteAufText(seite, '.warnleiste.gelb', 'Bitte zuerst den Grund für die Ablehnung wählen.');
  assert.equal(dialoge.length, 0);

  const grund = popup.getByLabel('Grund für die Ablehnung');
  assert.equal(await grund.inputValue(), '');
  await grund.selectOption({ label: 'Zu viel los' });
  dienst.statusAendern(andere.id, 'UNTERWEGS');
  await warteAufText(seite, '.karte', 'Unterwegs');
  assert.equal(await popup.getByLabel('Grund für die Ablehnung').inputValue(), 'ausgelastet');

  station.dialogAntwort = false;
  await popup.getByRole('button', { name: '✕ Ablehnen' }).click();
  assert.equal(dialoge.at(-1), `Bestellung #${b.number} von Jonas Weber wirklich ablehnen?\n\n` +
    'Der Gast liest: „Wir sind gerade ausgelastet und können nicht rechtzeitig liefern.“\n\n' +
    'Das lässt sich nicht rückgängig machen.');
  assert.equal(dienst.empfangen.some((n) => n.typ === 'status' && n.orderId === b.id), false);

  station.dialogAntwort = true;
  const anfrage = statusAnfrage(dienst, b.id, 'ABGELEHNT');
  await popup.getByRole('button', { name: '✕ Ablehnen' }).click();
  assert.equal((await anfrage).grund, 'ausgelastet');
  await seite.locator('.popup').waitFor({ state: 'detached' });
  await seite.getByRole('button', { name: /^Fertig \(1\)$/ }).click();
  await seite.locator('.karte', { hasText: `#${b.number}` }).click();
  assert.equal(await textVon(seite, '.detail .zahlung.beendet'), 'ABGELEHNT – NICHTS KASSIEREN');
  await warteAufText(seite, '.detail .anmerkung', 'Abgelehnt: Wir sind gerade ausgelastet und können nicht rechtzeitig liefern.');
  await bildSichern(seite, 'abgelehnt');
});

test('verborgenes Hinweisfenster: blinkende Leiste mit der Zahl, zweite und dritte Bestellung', async (t) => {
  const { seite, dienst } = await stationOeffnen(u, t, { gekoppelt: true });
  const erste = dienst.bestellungSenden(lieferung());
  const popup = seite.locator('.popup.hinweisfenster');
  await popup.waitFor();
  await popup.getByRole('button', { name: 'Alle Details ansehen (Ton läuft weiter)' }).click();
  await popup.waitFor({ state: 'detached' });
  assert.equal(await textVon(seite, '.warnleiste.rot.blinkt'), 'Neue Bestellung wartet – bitte annehmen oder ablehnen. Hinweisfenster zeigen');
  assert.equal(await seite.locator('.warnleiste.rot.blinkt').getAttribute('role'), 'alert');
  assert.equal(await textVon(seite, '.karte.aktiv .nummer'), `#${erste.number} · Anna Müller NEU`);
  assert.ok(await seite.locator('.karte.aktiv.neu').count(), 'die neue Karte ist gewählt und pulsiert');

  // A second order brings the pop-up back, still for the older order.
  const zweite = dienst.bestellungSenden(abholung());
  await popup.waitFor();
  assert.equal(await textVon(seite, '.hinweis-kopf .nr'), `#${erste.number}`);
  assert.equal(await textVon(seite, '.hinweis-kasten .weitere'), '+ 1 weitere warten');
  await popup.getByRole('button', { name: 'Alle Details ansehen (Ton läuft weiter)' }).click();
  await warteAufText(seite, '.warnleiste.rot.blinkt', '2 neue Bestellungen warten – bitte annehmen oder ablehnen.');
  assert.equal(await textVon(seite, 'header .abzeichen.neu'), '2 neu');
  await bildSichern(seite, 'wartet-leiste');

  await seite.getByRole('button', { name: 'Hinweisfenster zeigen' }).click();
  await popup.waitFor();
  await popup.getByRole('button', { name: 'Alle Details ansehen (Ton läuft weiter)' }).click();
  await popup.waitFor({ state: 'detached' });

  dienst.bestellungSenden(lieferung({ customerName: 'Elif Demir' }));
  await popup.waitFor();
  assert.equal(await textVon(seite, '.hinweis-kopf .nr'), `#${erste.number}`);
  assert.equal(await textVon(seite, '.hinweis-kasten .weitere'), '+ 2 weitere warten');
  assert.equal(await textVon(seite, 'header .abzeichen.neu'), '3 neu');
  assert.equal(await seite.getByRole('button', { name: /^Neu \(3\)$/ }).count(), 1);
  assert.ok(zweite);
});

test('eine fällige Vorbestellung bringt das Erinnerungsfenster; Schlummern und Erledigt', async (t) => {
  const { seite, dienst } = await stationOeffnen(u, t, { gekoppelt: true, uhr: true });
  const b = dienst.bestellungSenden(lieferung({
    status: 'ANGENOMMEN', createdAt: inMinuten(-60), requestedAt: inMinuten(20), estimatedReadyAt: inMinuten(20),
    customerPhone: '0171 9876543',
  }));
  const fenster = seite.locator('.popup.erinnerung');
  await fenster.waitFor();
  assert.deepEqual(await fenster.locator('h2, p').allInnerTexts(), [
    '⏰ ERINNERUNG',
    `Lieferung um ${uhrzeit(b.requestedAt)} Uhr (in 20 Min.)`,
    `#${b.number} · Anna Müller · 20,00 €`,
    '☎ 0171 9876543',
    '1x Pizza Margherita 32 cm, 2x Coca-Cola 0,33 l',
  ]);
  assert.equal(await textVon(seite, '.karte.aktiv .abzeichen.vorbestellung'), `⏰ ${uhrzeit(b.requestedAt)}`);
  await bildSichern(seite, 'erinnerung');

  await fenster.getByRole('button', { name: 'In 5 Min. nochmal' }).click();
  await fenster.waitFor({ state: 'detached' });
  await seite.clock.fastForward(5 * 60000 + 5000);
  await fenster.waitFor();
  await warteAufText(seite, '.popup.erinnerung', '(in 15 Min.)');

  await fenster.getByRole('button', { name: '✓ Erledigt' }).click();
  await fenster.waitFor({ state: 'detached' });
  assert.deepEqual(await seite.evaluate(() => JSON.parse(localStorage.getItem('erinnert'))), [b.id]);
});

test('Fahrerwahl: „Unterwegs“ fragt nach dem Fahrer, „Fahrer ändern“ zeigt den jetzigen', async (t) => {
  const b = lieferung({ status: 'ANGENOMMEN', estimatedReadyAt: inMinuten(25) });
  const { seite, dienst } = await stationOeffnen(u, t, { gekoppelt: true, bestellungen: [b] });
  await warteAufText(seite, '.detail .fahrer-zeile', 'Fahrer: noch keiner');
  await seite.getByRole('button', { name: '🛵 Unterwegs' }).click();
  const dialog = seite.locator('.popup.fahrer-wahl');
  await dialog.waitFor();
  assert.equal(await dialog.getAttribute('role'), 'dialog');
  assert.equal(await dialog.getAttribute('aria-label'), 'Welcher Fahrer?');
  assert.equal(await textVon(seite, '.fahrer-wahl p'), `#${b.number} · Hauptstraße 12`);
  assert.deepEqual(await dialog.locator('.fahrer-knopf').allInnerTexts(), ['AK\nAli Kaya', 'JN\nJana Novak', 'Tim Berger']);
  assert.deepEqual(await dialog.locator('.aktionen button').allInnerTexts(), ['Ohne Fahrer weiter', 'Abbrechen']);
  const raender = await dialog.locator('.fahrer-knopf').evaluateAll((ks) => ks.map((k) => k.style.borderLeft));
  assert.deepEqual(raender, ['14px solid rgb(37, 99, 235)', '14px solid rgb(22, 163, 74)', '']);
  await bildSichern(seite, 'fahrerwahl');

  const anfrage = statusAnfrage(dienst, b.id, 'UNTERWEGS');
  await dialog.getByRole('button', { name: 'Jana Novak' }).click();
  assert.equal((await anfrage).fahrerId, 'f-2');
  await warteAufText(seite, '.detail .fahrer-zeile', 'Fahrer: Jana Novak');
  assert.equal(await textVon(seite, '.detail .abzeichen'), 'Unterwegs');

  await seite.getByRole('button', { name: 'Fahrer ändern' }).click();
  await dialog.waitFor();
  assert.equal(await textVon(seite, '.fahrer-knopf.gewaehlt'), 'JN Jana Novak');
  assert.deepEqual(await dialog.locator('.aktionen button').allInnerTexts(), ['Fahrer entfernen', 'Abbrechen']);
  const vorher = dienst.marke();
  await dialog.getByRole('button', { name: 'Abbrechen' }).click();
  await dialog.waitFor({ state: 'detached' });
  assert.equal(dienst.empfangen.slice(vorher).filter((n) => n.typ !== 'heartbeat').length, 0);
});

test('75 offene Bestellungen: „Offen (75)“ und die 60 neuesten Karten; ein leerer Reiter', async (t) => {
  const offen = Array.from({ length: 75 }, (_, i) =>
    lieferung({ status: 'ANGENOMMEN', createdAt: inMinuten(i - 200), estimatedReadyAt: inMinuten(30) }));
  const { seite } = await stationOeffnen(u, t, { gekoppelt: true, bestellungen: offen });
  await warteAufText(seite, '.reiter', 'Offen (75)');
  assert.deepEqual(await seite.locator('.reiter button').allInnerTexts(),
    ['Offen (75)', 'Neu (0)', 'Angenommen (75)', 'Fertig (0)']);
  assert.equal(await seite.locator('.liste .karte').count(), 60);
  const nummern = await seite.locator('.karte .nummer').evaluateAll((ns) => ns.map((n) => Number(/#(\d+)/.exec(n.textContent)[1])));
  const sortiert = [...nummern].sort((a, b) => b - a);
  assert.deepEqual(nummern, sortiert, 'neueste zuerst');
  assert.ok(await seite.locator('.karte.aktiv').first().evaluate((k) => k === k.parentElement.querySelector('.karte')));
  await bildSichern(seite, 'liste-75');

  // At 820 px and less the list stands above the detail pane.
  await seite.setViewportSize({ width: 800, height: 900 });
  const liste = await seite.locator('.liste').boundingBox();
  const detail = await seite.locator('.detail').boundingBox();
  assert.ok(detail.y >= liste.y + liste.height - 1, 'der Detailbereich liegt unter der Liste');
  await seite.setViewportSize({ width: 1280, height: 900 });

  await seite.getByRole('button', { name: 'Fertig (0)' }).click();
  await warteAufText(seite, '.liste .hinweis', 'Keine Bestellungen.');
  assert.equal(await textVon(seite, '.leer'), 'Bereit – warte auf Bestellungen …');
});

test('45 erledigte Bestellungen, ans Ende gescrollt: die getippte letzte Karte bleibt im Blick, die Liste springt nicht', async (t) => {
  const fertig = Array.from({ length: 45 }, (_, i) => lieferung({ status: 'ERLEDIGT', createdAt: inMinuten(i - 200) }));
  const { seite, fehler } = await stationOeffnen(u, t, { gekoppelt: true, hoehe: 700, bestellungen: fertig });
  await seite.getByRole('button', { name: 'Fertig (45)' }).click();
  const liste = seite.locator('.liste');
  const unten = await liste.evaluate(listeBeruhigen, true);
  assert.ok(unten > 2000, `a long list (${unten} px scrolled)`);
  await liste.evaluate((e) => e.querySelectorAll('.karte').forEach((k) => { k.dataset.vorher = ''; }));

  const letzte = seite.locator('.liste .karte').last();
  const nummer = /#\d+/.exec(await letzte.innerText())[0];
  await letzte.click();
  await warteAufText(seite, '.detail', nummer);
  assert.equal(await liste.evaluate(listeBeruhigen, false), unten, 'the list stays where it was');
  assert.ok(await letzte.evaluate((k) => k.classList.contains('aktiv')));
  const [karte, sicht] = await Promise.all([letzte.boundingBox(), liste.boundingBox()]);
  assert.ok(karte.y >= sicht.y && karte.y + karte.height <= sicht.y + sicht.height, 'the tapped card is in view');
  assert.equal(await liste.evaluate((e) => [...e.querySelectorAll('.karte')].every((k) => k.dataset.vorher === '')), true,
    'no card was built again');
  assert.deepEqual(fehler, []);
});

test('Liste und Detailbereich behalten ihre Scrollposition über Neuzeichnen; eine andere Bestellung beginnt oben', async (t) => {
  const viele = Array.from({ length: 20 }, () => ({ name: 'Pizza Salami', quantity: 1, totalCents: 900, options: [] }));
  const fertig = Array.from({ length: 30 }, (_, i) =>
    lieferung({ status: 'ERLEDIGT', createdAt: inMinuten(i - 200), items: viele }));
  const { seite, dienst, fehler } = await stationOeffnen(u, t, { gekoppelt: true, hoehe: 700, bestellungen: fertig });
  await seite.getByRole('button', { name: 'Fertig (30)' }).click();
  const liste = seite.locator('.liste');
  const detail = seite.locator('.detail');
  const oben = (ort) => ort.evaluate((e) => e.scrollTop);

  await liste.evaluate((e) => { e.scrollTop = e.scrollHeight; });
  const karte = seite.locator('.karte').nth(22);
  await karte.scrollIntoViewIfNeeded();
  const listeUnten = await oben(liste);
  assert.ok(listeUnten > 0);
  const nummer = /#\d+/.exec(await karte.innerText())[0];
  await karte.click();
  await warteAufText(seite, '.detail', nummer);
  assert.equal(await oben(liste), listeUnten, 'der Tipp auf eine Karte lässt die Liste stehen');
  assert.ok(await seite.locator('.karte.aktiv').isVisible());

  await detail.evaluate((e) => { e.scrollTop = 400; });
  dienst.hinweisSenden('Neuzeichnen bitte');
  await warteAufText(seite, '.warnleiste', 'Neuzeichnen bitte');
  assert.equal(await oben(detail), 400, 'eine Meldung lässt den Detailbereich stehen');
  assert.equal(await oben(liste), listeUnten);

  // A card below the tapped one, in view: one above it lies under the top edge, and the click
  // would first scroll it into view.
  await seite.locator('.karte').nth(23).click();
  await seite.waitForFunction(() => document.querySelector('.detail').scrollTop === 0);
  assert.equal(await oben(liste), listeUnten);
  assert.deepEqual(fehler, []);
});
