// The settings screen in Chromium against the simulated Service: its sections, the network
// printer input and its checks, the receipt overrides, the volume slider and the typing
// exception; with a recording host behind the bridge: test prints to sim/drucker, the warning
// tone, autostart, screen-on and a ringing alarm that takes a new volume.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { ARTEFAKTE, bildSichern, stationOeffnen, textVon, umgebungStarten, warteAufText } from './hilfen/browser.js';
import { fehlschlag } from './hilfen/host.js';
import { lieferung } from './hilfen/bestellungen.js';
import { druckerStarten } from '../../sim/drucker/index.js';
import { kassenSimulatorStarten } from '../../sim/kasse/index.js';
import { anSimulator } from '../ui/kasse/hilfen.js';

const ABSCHNITTE = ['Klingelton bei neuer Bestellung', 'Bondrucker', 'Bon', 'Kasse Tresilo', 'Programm'];

let u;
before(async () => {
  u = await umgebungStarten();
});
after(() => u?.beenden());

async function einstellungenOeffnen(seite) {
  await seite.getByRole('button', { name: '⚙ Einstellungen' }).click();
  await seite.locator('.einstellungen').waitFor();
}

function gespeichert(seite, schluessel) {
  return seite.evaluate((s) => JSON.parse(localStorage.getItem(s)), schluessel);
}

function abschnitt(seite, titel) {
  return seite.locator('section.abschnitt').filter({ has: seite.getByRole('heading', { name: titel, exact: true }) });
}

test('fünf Abschnitte in Reihenfolge, Bilder jedes Abschnitts in zwei Breiten', async (t) => {
  const station = await stationOeffnen(u, t, { gekoppelt: true, hoehe: 820 });
  const { seite } = station;
  await einstellungenOeffnen(seite);
  await warteAufText(seite, '.druckerliste', 'Test-Bondrucker (Browser)');
  assert.deepEqual(await seite.locator('section.abschnitt > h2').allInnerTexts(), ABSCHNITTE);
  assert.equal(await textVon(seite, '.druckerknopf'), 'Test-Bondrucker (Browser) USB001');
  assert.equal(await textVon(seite, '.zeile:has-text("Windows-Lautstärke")'), 'Windows-Lautstärke: 50 % 🔊 Ton testen');
  assert.equal(await textVon(seite, '.zeile:has-text("Drucker Theke")'), 'Drucker Theke: nicht eingerichtet 🖨 Testdruck');
  assert.deepEqual(await seite.locator('.tonliste .ton > button:first-child').allInnerTexts(),
    ['● Klassik (Ding-Dong)', '○ Dringend (Piepton)', '○ Glocke', '○ Sirene (sehr laut)']);
  // Outside the program there is no autostart entry to ask about.
  assert.equal(await textVon(seite, '.zeile:has-text("Mit Windows automatisch starten")'), 'Mit Windows automatisch starten …');
  assert.match(await textVon(seite, '.zeile:has-text("Version")'),
    /^Version 0\.1\.0 · Server ws:\/\/127\.0\.0\.1:\d+ · Gerät „PC Kasse“ Nach Update suchen$/);
  assert.equal(await textVon(seite, '.zeile:has-text("Erinnerung an Vorbestellungen")'),
    'Erinnerung an Vorbestellungen Abholung 15 Min., Lieferung 30 Min. vor der Wunschzeit');
  const schalter = seite.getByRole('switch').first();
  assert.equal(await schalter.getAttribute('aria-checked'), 'true');
  assert.equal(await schalter.innerText(), 'An');

  mkdirSync(ARTEFAKTE, { recursive: true });
  for (const breite of [1280, 900]) {
    await seite.setViewportSize({ width: breite, height: 820 });
    for (const [i, titel] of ABSCHNITTE.entries()) {
      const teil = abschnitt(seite, titel);
      await teil.scrollIntoViewIfNeeded();
      await teil.screenshot({ path: path.join(ARTEFAKTE, `einstellungen-${i + 1}-${breite}.png`) });
    }
  }
  await bildSichern(seite, 'einstellungen-oben');
  assert.deepEqual(station.fehler, []);
});

test('Netzwerkdrucker: Prüfung im Statusfeld, Übernehmen mit Standardport, Ziel wechseln leert die Eingabe', async (t) => {
  const { seite, dienst } = await stationOeffnen(u, t, { gekoppelt: true });
  await einstellungenOeffnen(seite);
  const host = seite.getByLabel('IP-Adresse des Druckers');
  const port = seite.getByLabel('Port', { exact: true });
  const status = seite.locator('.netz-status');
  assert.equal(await status.getAttribute('role'), 'status');
  assert.equal(await port.inputValue(), '9100');

  const abgelehnt = [
    { host: '192.168.178.50', port: '70000', text: 'Der Port muss zwischen 1 und 65535 liegen (meist 9100).' },
    { host: '192.168.178.50', port: '1.5', text: 'Der Port muss zwischen 1 und 65535 liegen (meist 9100).' },
    { host: '300.1.1.1', port: '9100', text: 'Bitte eine gültige IP-Adresse eingeben, z. B. 192.168.178.50.' },
    { host: '   ', port: '', text: 'Bitte eine gültige IP-Adresse eingeben, z. B. 192.168.178.50.' },
  ];
  for (const fall of abgelehnt) {
    await host.fill(fall.host);
    await port.fill(fall.port);
    await seite.getByRole('button', { name: 'Übernehmen' }).click();
    // The view follows the click in a task of its own.
    await status.filter({ hasText: fall.text }).waitFor();
    assert.equal(await status.innerText(), fall.text, `${fall.host}:${fall.port}`);
    assert.equal(await gespeichert(seite, 'drucker'), null);
  }

  // Typed but not taken input goes when the target changes.
  await seite.getByRole('button', { name: 'Küche (optional)' }).click();
  await warteAufText(seite, '.zeile', 'Küchendrucker: nicht eingerichtet');
  assert.equal(await host.inputValue(), '');
  assert.equal(await port.inputValue(), '9100');
  assert.equal(await status.innerText(), '');
  await host.fill('10.0.0.7');
  await seite.getByRole('button', { name: 'Theke (voller Bon)' }).click();
  await warteAufText(seite, '.zeile', 'Drucker Theke: nicht eingerichtet');
  assert.equal(await host.inputValue(), '');
  assert.equal(await abschnitt(seite, 'Bondrucker').locator('.schnellwahl .gewaehlt').innerText(), 'Theke (voller Bon)');

  const ab = dienst.marke();
  await host.fill(' 192.168.178.50 ');
  await port.fill('');
  await seite.getByRole('button', { name: 'Übernehmen' }).click();
  await warteAufText(seite, '.warnleiste.gelb', 'Drucker „Netzwerkdrucker 192.168.178.50“ gewählt. Jetzt „Testdruck“ klicken.');
  const erwartet = { address: 'tcp:192.168.178.50:9100', name: 'Netzwerkdrucker 192.168.178.50' };
  assert.deepEqual(await gespeichert(seite, 'drucker'), erwartet);
  const nachricht = await dienst.warteAufNachricht('drucker', { ab });
  assert.deepEqual({ address: nachricht.address, name: nachricht.name }, erwartet);
  assert.equal(await textVon(seite, '.zeile:has-text("Drucker Theke")'),
    'Drucker Theke: Netzwerkdrucker 192.168.178.50 · direkt per IP 🖨 Testdruck');
  assert.equal(await host.inputValue(), '192.168.178.50');
  assert.equal(await port.inputValue(), '9100');
  assert.equal(await seite.evaluate(() => document.activeElement === document.body), true);

  // A kitchen printer chosen the same way, then removed again.
  await seite.getByRole('button', { name: 'Küche (optional)' }).click();
  await host.fill('192.168.178.51');
  await port.fill('9101');
  await seite.getByRole('button', { name: 'Übernehmen' }).click();
  await warteAufText(seite, '.warnleiste.gelb', 'Küchendrucker „Netzwerkdrucker 192.168.178.51“ gewählt.');
  assert.deepEqual(await gespeichert(seite, 'kuechendrucker'), { address: 'tcp:192.168.178.51:9101', name: 'Netzwerkdrucker 192.168.178.51' });
  await seite.getByRole('button', { name: 'Entfernen' }).click();
  await warteAufText(seite, '.zeile', 'Küchendrucker: nicht eingerichtet');
  assert.equal(await seite.evaluate(() => localStorage.getItem('kuechendrucker')), null);
  assert.deepEqual(await gespeichert(seite, 'drucker'), erwartet, 'der Thekendrucker bleibt');
});

test('Bon: Kopien vom Dienst markiert, eigener Wert und zurück; Codepage nur 0 bis 255', async (t) => {
  const { seite, dienst } = await stationOeffnen(u, t, { gekoppelt: true });
  await einstellungenOeffnen(seite);
  const bon = abschnitt(seite, 'Bon');
  const zurueck = bon.getByRole('button', { name: 'Wieder Dashboard-Einstellungen verwenden' });
  dienst.einstellungenSenden({ copies: 2, paperWidth: 58 });
  await bon.locator('.zeile:has-text("Anzahl Kopien") .gewaehlt', { hasText: '2' }).waitFor();
  assert.equal(await bon.locator('.zeile:has-text("Papierbreite") .gewaehlt').innerText(), '58 mm');
  assert.equal(await zurueck.count(), 0);
  assert.match(await textVon(seite, '.zeile:has-text("Restaurant-Logo")'), /\(im Dashboard ist kein Logo hinterlegt\) An$/);

  await bon.locator('.zeile:has-text("Anzahl Kopien")').getByRole('button', { name: '2', exact: true }).click();
  await zurueck.waitFor();
  assert.equal((await gespeichert(seite, 'druckoptionen')).copies, 2);
  await bon.locator('.zeile:has-text("Automatisch drucken")').getByRole('switch').click();
  await bon.locator('.zeile:has-text("Automatisch drucken") [aria-checked="false"]').waitFor();
  assert.equal((await gespeichert(seite, 'druckoptionen')).printsEnabled, false);
  await zurueck.click();
  await zurueck.waitFor({ state: 'detached' });
  const o = await gespeichert(seite, 'druckoptionen');
  assert.deepEqual([o.printsEnabled, o.copies, o.paperWidth], [null, null, null]);
  assert.equal(await bon.locator('.zeile:has-text("Anzahl Kopien") .gewaehlt').innerText(), '2');

  const codepage = seite.getByLabel('Codepage-Nummer');
  const standard = bon.getByRole('button', { name: 'Standard', exact: true });
  assert.equal(await standard.count(), 0);
  await codepage.fill('300');
  await codepage.press('Enter');
  assert.equal((await gespeichert(seite, 'druckoptionen')).codepage, 19);
  assert.equal(await codepage.inputValue(), '300', 'ein ungültiger Wert bleibt bis zum nächsten vollen Neuzeichnen stehen');
  await codepage.fill('16');
  await codepage.press('Enter');
  await standard.waitFor();
  assert.equal((await gespeichert(seite, 'druckoptionen')).codepage, 16);
  await standard.click();
  await standard.waitFor({ state: 'detached' });
  assert.equal((await gespeichert(seite, 'druckoptionen')).codepage, 19);
  assert.equal(await seite.getByLabel('Codepage-Nummer').inputValue(), '19');
});

test('Felder behalten Text und Schreibmarke, während Statusänderungen zeichnen', async (t) => {
  const { seite, dienst } = await stationOeffnen(u, t, { gekoppelt: true });
  await einstellungenOeffnen(seite);
  for (const [label, text] of [['IP-Adresse des Druckers', '192.168.'], ['Port', '910'], ['Adresse der Kasse', '192.168.1.'],
    ['Kopplungscode aus Tresilo', '123']]) {
    const feld = seite.getByLabel(label, { exact: true });
    await feld.click();
    await feld.fill('');
    await seite.keyboard.type(text);
    // In the text fields the caret stands one place before the end while the update renders.
    const textfeld = label !== 'Port';
    if (textfeld) await seite.keyboard.press('ArrowLeft');
    dienst.pauseSetzen(true);
    await seite.locator('header .abzeichen.pausiert').waitFor();
    assert.equal(await feld.inputValue(), text, label);
    assert.equal(await feld.evaluate((f) => f === document.activeElement), true, label);
    await seite.keyboard.type('5');
    assert.equal(await feld.inputValue(), textfeld ? `${text.slice(0, -1)}5${text.slice(-1)}` : `${text}5`, label);
    dienst.pauseSetzen(false);
    await seite.locator('header .abzeichen.pausiert').waitFor({ state: 'detached' });
  }
  // Once the focus leaves, the next render draws the typed values from the state.
  await seite.getByRole('heading', { name: 'Programm' }).click();
  dienst.pauseSetzen(true);
  await seite.locator('header .abzeichen.pausiert').waitFor();
  assert.equal(await seite.getByLabel('IP-Adresse des Druckers').inputValue(), '192.1685.');
  assert.equal(await seite.getByLabel('Port', { exact: true }).inputValue(), '9105');
  assert.equal(await seite.getByLabel('Adresse der Kasse').inputValue(), '192.168.15.');
  assert.equal(await seite.getByLabel('Kopplungscode aus Tresilo').inputValue(), '1253');

  // The scroll position survives full renders too.
  await seite.locator('.einstellungen').evaluate((e) => {
    e.scrollTop = 700;
  });
  dienst.pauseSetzen(false);
  await seite.locator('header .abzeichen.pausiert').waitFor({ state: 'detached' });
  assert.equal(await seite.locator('.einstellungen').evaluate((e) => e.scrollTop), 700);
});

test('Ton: Auswahl, Vorhören, Lautstärke beim Loslassen und ein klingelnder Alarm übernimmt sie', async (t) => {
  const station = await stationOeffnen(u, t, { gekoppelt: true, host: {} });
  const { seite, dienst, host } = station;
  dienst.bestellungSenden(lieferung());
  await seite.locator('.popup.hinweisfenster').waitFor();
  await seite.getByRole('button', { name: /Alle Details ansehen/ }).click();
  await einstellungenOeffnen(seite);

  await seite.getByRole('button', { name: '○ Glocke' }).click();
  await seite.getByRole('button', { name: '● Glocke' }).waitFor();
  assert.equal((await gespeichert(seite, 'ton')).ton, 'glocke');
  const nachgestellt = host.befehle('alarm_starten').at(-1).argumente;
  assert.deepEqual([nachgestellt.ton, nachgestellt.nachVorne], ['glocke', false]);

  await seite.locator('.ton', { hasText: 'Sirene' }).getByRole('button', { name: '▶ Vorhören' }).click();
  await waitUntil(() => host.befehle('ton_abspielen').length === 1);
  assert.deepEqual(host.befehle('ton_abspielen')[0].argumente, { ton: 'sirene', lautstaerke: 1, wiederholungen: 1 });

  const regler = seite.getByLabel('Lautstärke des Klingeltons');
  assert.equal(await regler.inputValue(), '100');
  await regler.focus();
  // While the slider is moved only its number follows; nothing is stored yet.
  await regler.evaluate((r) => {
    r.value = '60';
    r.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.equal(await textVon(seite, '.regler strong'), '60 %');
  assert.equal(await gespeichert(seite, 'ton').then((t) => t.lautstaerke), 1);
  const vorher = host.befehle('alarm_starten').length;
  await regler.fill('35');
  await waitUntil(async () => (await gespeichert(seite, 'ton')).lautstaerke === 0.35);
  assert.equal(await seite.evaluate(() => document.activeElement === document.body), true, 'der Regler gibt den Fokus ab');
  assert.equal(await textVon(seite, '.regler strong'), '35 %');
  await waitUntil(() => host.befehle('alarm_starten').length > vorher);
  assert.deepEqual(host.befehle('alarm_starten').at(-1).argumente,
    { ton: 'glocke', lautstaerke: 0.35, systemAnheben: true, nachVorne: false });

  await seite.locator('.zeile:has-text("Windows-Ton einschalten")').getByRole('switch').click();
  await seite.locator('.zeile:has-text("Windows-Ton einschalten") [aria-checked="false"]').waitFor();
  assert.equal((await gespeichert(seite, 'ton')).systemAnheben, false);

  host.antworte('lautstaerke_pruefen', { stumm: true, pegel: 0.4 });
  await seite.getByRole('button', { name: '🔊 Ton testen' }).click();
  await warteAufText(seite, '.zeile', 'Windows-Lautstärke: STUMM');
  assert.deepEqual(host.befehle('ton_abspielen').at(-1).argumente, { ton: 'glocke', lautstaerke: 0.35, wiederholungen: 2 });
  host.antworte('lautstaerke_pruefen', null);
  await seite.getByRole('button', { name: '🔊 Ton testen' }).click();
  await warteAufText(seite, '.zeile', 'Windows-Lautstärke: kein Lautsprecher gefunden');
  assert.deepEqual(station.fehler, []);
});

async function waitUntil(bedingung, grenzeMs = 10000) {
  const ende = Date.now() + grenzeMs;
  while (!(await bedingung())) {
    if (Date.now() > ende) throw new Error('Bedingung nicht erfüllt');
    await new Promise((r) => setTimeout(r, 20));
  }
}

test('Testdruck an sim/drucker; ein fehlschlagender Testdruck zeigt seinen Text und spielt den Warnton', async (t) => {
  const drucker = await druckerStarten();
  t.after(() => drucker.close());
  const { seite, host } = await stationOeffnen(u, t, { gekoppelt: true, host: {} });
  await einstellungenOeffnen(seite);
  await seite.getByLabel('IP-Adresse des Druckers').fill('127.0.0.1');
  await seite.getByLabel('Port', { exact: true }).fill(String(drucker.port));
  await seite.getByRole('button', { name: 'Übernehmen' }).click();
  await warteAufText(seite, '.zeile', `Drucker Theke: Netzwerkdrucker 127.0.0.1 · direkt per IP`);

  await seite.getByRole('button', { name: '🖨 Testdruck' }).click();
  await drucker.warteAufAuftraege(1);
  const text = drucker.text(0);
  assert.match(text, /TESTDRUCK/);
  assert.match(text, /Pizzeria Bella Napoli/);
  assert.match(text, /Umlaute: äöü ÄÖÜ ß €/);
  await warteAufText(seite, '.warnleiste.gelb', 'Testdruck gedruckt. Stimmen Umlaute und €? Sonst Codepage ändern.');

  host.antworte('drucken_netz', fehlschlag('Drucker antwortet nicht.'));
  await seite.getByRole('button', { name: '🖨 Testdruck' }).click();
  await warteAufText(seite, '.warnleiste.gelb', 'Testdruck fehlgeschlagen: Drucker antwortet nicht.');
  await waitUntil(() => host.befehle('ton_abspielen').length === 1);
  assert.deepEqual(host.befehle('ton_abspielen')[0].argumente, { ton: 'warnung', lautstaerke: 1, wiederholungen: 2 });
  assert.equal(drucker.auftraege.length, 1);
});

test('Druckerliste: erst „wird gesucht“, dann leer; Fehler der Liste; Suche im Netz und Übernehmen eines Fundes', async (t) => {
  let listeFreigeben;
  const liste = new Promise((fertig) => (listeFreigeben = fertig));
  const { seite, host } = await stationOeffnen(u, t, {
    gekoppelt: true,
    host: { drucker_liste: () => liste, drucker_suchen: ['192.168.178.50', '192.168.178.77'] },
  });
  await einstellungenOeffnen(seite);
  assert.equal(await textVon(seite, '.druckerliste'), 'Drucker werden gesucht … ↻ Liste neu laden');
  listeFreigeben([]);
  await warteAufText(seite, '.druckerliste',
    'Kein Drucker in Windows installiert. Bitte zuerst den Treiber des Herstellers installieren.');

  host.antworte('drucker_liste', fehlschlag('CUPS ist nicht erreichbar.'));
  await seite.getByRole('button', { name: '↻ Liste neu laden' }).click();
  await warteAufText(seite, '.warnleiste.gelb', 'CUPS ist nicht erreichbar.');
  await warteAufText(seite, '.druckerliste', 'Kein Drucker in Windows installiert.');

  host.antworte('drucker_liste', [
    { name: 'Bon-Theke', anschluss: 'usb://EPSON/TM-T20', standard: true, problem: null },
    { name: 'Kueche', anschluss: 'socket://10.0.0.9', standard: false, problem: 'Papier leer' },
  ]);
  await seite.getByRole('button', { name: '↻ Liste neu laden' }).click();
  await warteAufText(seite, '.druckerliste', 'Bon-Theke');
  assert.deepEqual(await seite.locator('.druckerknopf').allInnerTexts(),
    ['Bon-Theke usb://EPSON/TM-T20 · Windows-Standard', 'Kueche socket://10.0.0.9 · Papier leer']);
  assert.equal(await seite.locator('.druckerknopf .fehler').innerText(), ' · Papier leer');
  host.antworte('drucker_pruefen_windows', fehlschlag('Drucker: Papier ist leer.'));
  await seite.getByRole('button', { name: /^Bon-Theke/ }).click();
  await seite.locator('.druckerknopf.gewaehlt', { hasText: '● Bon-Theke' }).waitFor();
  await warteAufText(seite, '.einstellungen p.fehler', 'Status: Drucker: Papier ist leer.');
  assert.deepEqual(await gespeichert(seite, 'drucker'), { address: 'win:Bon-Theke', name: 'Bon-Theke' });
  await waitUntil(() => host.befehle('drucker_pruefen_windows').some((a) => a.argumente.name === 'Bon-Theke'));
  assert.match(await textVon(seite, '.zeile:has-text("Drucker Theke")'), /Bon-Theke · Windows-Drucker/);

  await seite.getByLabel('Port', { exact: true }).fill('9101');
  await seite.getByRole('button', { name: '🔎 Drucker im Netzwerk suchen' }).click();
  await warteAufText(seite, '.druckerliste', 'Gefunden (Port offen):');
  assert.deepEqual(host.befehle('drucker_suchen').at(-1).argumente, { port: 9101 });
  await seite.getByRole('button', { name: '192.168.178.77 übernehmen' }).click();
  await warteAufText(seite, '.zeile', 'Drucker Theke: Netzwerkdrucker 192.168.178.77');
  assert.deepEqual(await gespeichert(seite, 'drucker'), { address: 'tcp:192.168.178.77:9101', name: 'Netzwerkdrucker 192.168.178.77' });
});

test('Programm: Autostart, Bildschirm an, Fahrer-Abrechnung, Bon-Vorschau und Trennen vom Restaurant', async (t) => {
  const b = lieferung({ status: 'ANGENOMMEN' });
  const station = await stationOeffnen(u, t, { gekoppelt: true, bestellungen: [b], host: { autostart_aktiv: true } });
  const { seite, dienst, host } = station;
  await seite.locator('.karte').first().click();
  await einstellungenOeffnen(seite);
  const autostart = seite.locator('.zeile:has-text("Mit Windows automatisch starten")').getByRole('switch');
  await autostart.waitFor();
  assert.equal(await autostart.innerText(), 'An');
  await autostart.click();
  await seite.locator('.zeile:has-text("Mit Windows automatisch starten") [aria-checked="false"]').waitFor();
  assert.deepEqual(host.befehle('autostart_setzen').at(-1).argumente, { an: false });
  host.antworte('autostart_setzen', fehlschlag('Keine Schreibrechte.'));
  await seite.locator('.zeile:has-text("Mit Windows automatisch starten")').getByRole('switch').click();
  await warteAufText(seite, '.warnleiste.gelb', 'Autostart konnte nicht geändert werden: Keine Schreibrechte.');
  assert.equal(await seite.locator('.zeile:has-text("Mit Windows automatisch starten")').getByRole('switch').innerText(), 'Aus');

  await seite.locator('.zeile:has-text("Bildschirm nie ausschalten")').getByRole('switch').click();
  await seite.locator('.zeile:has-text("Bildschirm nie ausschalten") [aria-checked="true"]').waitFor();
  assert.deepEqual(await gespeichert(seite, 'app'), { bildschirmAn: true });
  assert.deepEqual(host.befehle('wach_modus').at(-1).argumente, { bildschirm: true });

  const abrechnung = seite.getByRole('button', { name: '🛵 Fahrer-Abrechnung heute drucken' });
  dienst.fahrerSenden({ modus: 'AUS' });
  await abrechnung.waitFor({ state: 'detached' });
  dienst.fahrerSenden({ modus: 'OPTIONAL', liste: [{ id: 'f1', name: 'Ali' }] });
  // The simulated Service answers at once, so its printout's message soon follows this one.
  // An earlier message may still be showing: it is the list's first entry, and only what follows counts.
  await seite.evaluate(() => {
    window.gezeigt = [document.querySelector('.warnleiste.gelb')?.innerText ?? null];
    new MutationObserver(() => {
      const text = document.querySelector('.warnleiste.gelb')?.innerText;
      if (text && window.gezeigt.at(-1) !== text) window.gezeigt.push(text);
    }).observe(document.getElementById('app'), { childList: true, subtree: true });
  });
  const ab = dienst.marke();
  await abrechnung.click();
  await dienst.warteAufNachricht('fahrerAbrechnung', { ab });
  await warteAufText(seite, '.warnleiste.gelb', 'Fahrer-Abrechnung konnte nicht gedruckt werden');
  assert.equal((await seite.evaluate(() => window.gezeigt))[1], 'Fahrer-Abrechnung wird gedruckt …');

  const vorschau = seite.locator('details.bon-vorschau');
  assert.equal(await vorschau.evaluate((d) => d.open), false);
  await seite.getByText('Bon-Vorschau der gewählten Bestellung').click();
  assert.match(await seite.locator('pre.bon').innerText(), new RegExp(`#${b.number}`));
  dienst.pauseSetzen(true);
  await seite.locator('header .abzeichen.pausiert').waitFor();
  assert.equal(await seite.locator('details.bon-vorschau').evaluate((d) => d.open), true, 'bleibt beim Neuzeichnen offen');

  dienst.verbindungenAnnehmen(false);
  dienst.abbrechen();
  await seite.locator('.status-punkt.getrennt, .status-punkt.verbinde').first().waitFor();
  await abrechnung.click();
  await warteAufText(seite, '.warnleiste.gelb', 'Keine Verbindung zum Server.');

  station.dialogAntwort = false;
  await seite.getByRole('button', { name: 'PC vom Restaurant trennen' }).click();
  assert.equal(station.dialoge.at(-1),
    'Diesen PC wirklich vom Restaurant trennen? Danach kommen hier keine Bestellungen mehr an, bis er neu verbunden wird.');
  assert.equal(await seite.locator('.einstellungen').count(), 1);
  station.dialogAntwort = true;
  await seite.getByRole('button', { name: 'PC vom Restaurant trennen' }).click();
  await seite.locator('.code-eingabe').waitFor();
  assert.equal(await seite.evaluate(() => localStorage.getItem('kopplung')), null);
  assert.equal(host.geheimnisse.has('geraeteschluessel'), false);
  assert.equal(await seite.locator('.fehler').first().innerText().catch(() => ''), '');
});

test('Kasse: Suche übernimmt eine Adresse, falscher und richtiger Code, wartende Buchung, Test und Trennen', async (t) => {
  const kasse = await kassenSimulatorStarten({ code: '123456' });
  t.after(() => kasse.close());
  const b = lieferung({ status: 'UNTERWEGS' });
  const station = await stationOeffnen(u, t, {
    gekoppelt: true,
    bestellungen: [b],
    host: { tresilo_anfrage: anSimulator, drucker_suchen: ({ port }) => (port === 47811 ? ['192.168.1.20', '127.0.0.1'] : []) },
  });
  const { seite, dienst, host } = station;
  await einstellungenOeffnen(seite);
  const kasseTeil = abschnitt(seite, 'Kasse Tresilo');
  const adresse = seite.getByLabel('Adresse der Kasse');
  assert.equal(await adresse.inputValue(), '127.0.0.1');

  await kasseTeil.getByRole('button', { name: '🔎 Kasse im Netzwerk suchen' }).click();
  await kasseTeil.getByRole('button', { name: '192.168.1.20 übernehmen' }).click();
  await waitUntil(async () => (await adresse.inputValue()) === '192.168.1.20');

  await adresse.fill(kasse.adresse);
  await seite.getByLabel('Kopplungscode aus Tresilo').fill('999 999');
  await kasseTeil.getByRole('button', { name: 'Koppeln' }).click();
  await warteAufText(seite, '.warnleiste.gelb', 'Der Code stimmt nicht. Bitte den Code von der Kasse eingeben.');
  await waitUntil(() => host.befehle('ton_abspielen').some((a) => a.argumente.ton === 'warnung'));
  assert.equal(await seite.getByLabel('Kopplungscode aus Tresilo').inputValue(), '999 999');

  await seite.getByLabel('Kopplungscode aus Tresilo').fill('123 456');
  await kasseTeil.getByRole('button', { name: 'Koppeln' }).click();
  await warteAufText(seite, '.warnleiste.gelb', 'Mit Tresilo gekoppelt. Erledigte Bestellungen gehen ab jetzt an die Kasse.');
  assert.match(await kasseTeil.locator('p').first().innerText(), new RegExp(`^Gekoppelt mit Tresilo auf ${kasse.adresse}\\. Jede erledigte`));
  const kopplungen = host.befehle('tresilo_anfrage').filter((a) => a.argumente.pfad === '/tresilo/v1/koppeln');
  assert.deepEqual(kopplungen.map((a) => a.argumente.inhalt), ['999999', '123456'].map((code) =>
    JSON.stringify({ code, geraet: 'PC Kasse' })));

  await kasse.ausschalten();
  dienst.statusAendern(b.id, 'ERLEDIGT');
  const fehlerzeile = kasseTeil.locator('p.fehler');
  await fehlerzeile.waitFor();
  assert.match(await fehlerzeile.innerText(),
    /^1 Bestellung\(en\) warten auf die Übertragung: .+ Die App versucht es alle 30 Sekunden erneut\.$/);
  await kasse.einschalten();
  await kasseTeil.getByRole('button', { name: 'Jetzt erneut senden' }).click();
  await fehlerzeile.waitFor({ state: 'detached' });
  assert.equal(kasse.gebucht(b.id), 1);
  assert.equal(await kasseTeil.getByRole('button', { name: 'Jetzt erneut senden' }).count(), 0);
  assert.ok((await kasseTeil.locator('p.hinweis').innerText()).length > 0, 'die letzte Buchung steht als Hinweis da');

  await kasseTeil.getByRole('button', { name: 'Verbindung testen' }).click();
  await warteAufText(seite, '.warnleiste.gelb', 'Verbindung klappt (Tresilo 3.2.1).');

  station.dialogAntwort = false;
  await kasseTeil.getByRole('button', { name: 'Trennen' }).click();
  assert.equal(station.dialoge.at(-1), 'Die Verbindung zu Tresilo trennen? Wartende Bestellungen werden dann nicht mehr übertragen.');
  assert.equal(await kasseTeil.getByRole('button', { name: 'Verbindung testen' }).count(), 1);
  station.dialogAntwort = true;
  await kasseTeil.getByRole('button', { name: 'Trennen' }).click();
  await kasseTeil.getByRole('button', { name: 'Koppeln' }).waitFor();
  assert.equal(await seite.getByLabel('Adresse der Kasse').inputValue(), kasse.adresse);
  assert.equal(host.geheimnisse.has('tresilo-schluessel'), false);
});

test('Kasse: eine mehrmals abgelehnte Buchung steht mit Nummer und Text da, erneut senden oder verwerfen', async (t) => {
  const kasse = await kassenSimulatorStarten({ code: '123456' });
  t.after(() => kasse.close());
  const station = await stationOeffnen(u, t, { gekoppelt: true, host: { tresilo_anfrage: anSimulator } });
  const { seite, kontext, host } = station;
  const eintrag = (id, nummer) => ({ id, nummer, daten: JSON.stringify({ id }), seit: 1, versuche: 3, abgewiesen: 3,
    fehler: 'Die Buchung ist unvollständig.' });
  await kontext.addInitScript(([adresse, beiseite]) => {
    localStorage.setItem('tresilo', JSON.stringify({ adresse, gekoppeltSeit: 1 }));
    localStorage.setItem('tresilo-beiseite', JSON.stringify(beiseite));
  }, [kasse.adresse, [eintrag('x-1', 41), eintrag('x-2', 42)]]);
  host.geheimnisse.set('tresilo-schluessel', 'k-1');
  await seite.reload();
  await einstellungenOeffnen(seite);
  const kasseTeil = abschnitt(seite, 'Kasse Tresilo');
  const zeile = (nummer) => kasseTeil.locator('.zeile', { hasText: `Bestellung ${nummer}` });
  assert.match(await zeile(41).innerText(), /Bestellung 41 · Die Buchung ist unvollständig\./);

  await zeile(41).getByRole('button', { name: 'Verwerfen' }).click();
  await zeile(41).waitFor({ state: 'detached' });
  assert.match(station.dialoge.at(-1), /^Die Buchung von Bestellung 41 verwerfen\?/);

  await zeile(42).getByRole('button', { name: 'Erneut senden' }).click();
  await zeile(42).waitFor({ state: 'detached' });
  await waitUntil(() => host.befehle('tresilo_anfrage').some((a) => a.argumente.inhalt === '{"id":"x-2"}'));
  assert.equal(host.befehle('tresilo_anfrage').some((a) => a.argumente.inhalt === '{"id":"x-1"}'), false, 'verworfen heißt nie gesendet');
});

test('Kasse gekoppelt: der Ort heißt „diesem PC“ nur für 127.0.0.1', async (t) => {
  for (const [gespeichert, ort] of [['192.168.1.20', '192.168.1.20'], ['127.0.0.1', 'diesem PC']]) {
    const { seite, kontext, host } = await stationOeffnen(u, t, { gekoppelt: true, host: {} });
    host.geheimnisse.set('tresilo-schluessel', 'k-1');
    await kontext.addInitScript((a) => localStorage.setItem('tresilo', JSON.stringify({ adresse: a, gekoppeltSeit: 1 })), gespeichert);
    await seite.reload();
    await einstellungenOeffnen(seite);
    assert.match(await abschnitt(seite, 'Kasse Tresilo').locator('p').first().innerText(),
      new RegExp(`^Gekoppelt mit Tresilo auf ${ort}\\. Jede erledigte Bestellung`));
  }
});
