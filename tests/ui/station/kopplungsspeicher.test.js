import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { testUmgebung } from '../hilfen/umgebung.js';
import { FalscheBruecke, fehlschlag } from '../hilfen/host.js';
import { kopplungAufheben, kopplungLaden, kopplungSpeichern } from '../../../ui/station/kopplungsspeicher.js';
import { stationsZustand as z, zustandZuruecksetzen } from '../../../ui/station/zustand.js';
import { hakenSetzen } from '../../../ui/station/haken.js';
import { erinnerungPruefen } from '../../../ui/alarm/erinnerung.js';
import { verbindungBeenden } from '../../../ui/station/dienstzugang.js';

afterEach(() => {
  verbindungBeenden();
  mock.timers.reset();
});

beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 1_700_000_000_000 }));

test('loading needs both parts; the secret store is asked only when "kopplung" is readable', async () => {
  const faelle = [
    [{}, 'k', null, 0],
    [{ kopplung: 'kaputt' }, 'k', null, 0],
    [{ kopplung: '[1]' }, 'k', null, 0],
    [{ kopplung: '{"restaurantName":"R"}' }, 'k', null, 0],
    [{ kopplung: '{"apiUrl":"ws://a","restaurantName":"R","geraetName":"G"}' }, null, null, 1],
    [{ kopplung: '{"apiUrl":"ws://a","restaurantName":"R","geraetName":"G"}' }, '', null, 1],
    [{ kopplung: '{"apiUrl":"ws://a","restaurantName":"R","geraetName":"G"}' }, 'k',
      { apiUrl: 'ws://a', geraeteschluessel: 'k', restaurantName: 'R', geraetName: 'G' }, 1],
  ];
  for (const [speicher, schluessel, erwartet, fragen] of faelle) {
    const bruecke = new FalscheBruecke();
    if (schluessel !== null) bruecke.geheimnisse.set('geraeteschluessel', schluessel);
    const umg = testUmgebung({ speicher, bruecke });
    assert.deepEqual(await kopplungLaden(), erwartet, JSON.stringify(speicher));
    assert.equal(bruecke.befehle('geheimnis_lesen').length, fragen);
    if (speicher.kopplung) assert.equal(umg.speicher.getItem('kopplung'), speicher.kopplung, 'the local entry is left alone');
  }
});

test('unpairing removes "kopplung" even when the secret store fails, and says so', async () => {
  const bruecke = new FalscheBruecke({ geheimnis_schreiben: fehlschlag('Schlüsselbund ist gesperrt') });
  const umg = testUmgebung({ bruecke, speicher: { kopplung: '{"apiUrl":"ws://a"}', drucker: '{"address":"win:B"}' } });
  zustandZuruecksetzen();
  const alarm = [];
  hakenSetzen({ erinnerungPruefen, alarmAbgleichen: async () => alarm.push(z.bestellungen.size) });
  z.kopplung = { apiUrl: 'ws://a', geraeteschluessel: 'k', restaurantName: '', geraetName: '' };
  z.bestellungen.set('a', { id: 'a', status: 'NEU' });
  z.erinnerung = 'a';
  await kopplungAufheben();
  assert.equal(umg.speicher.getItem('kopplung'), null);
  assert.equal(umg.speicher.getItem('drucker'), '{"address":"win:B"}');
  assert.deepEqual(alarm, [0], 'the alarm is reconciled with no orders left');
  assert.deepEqual([z.kopplung, z.erinnerung, z.meldung], [null, null, null]);
  assert.ok(umg.konsole.texte('warn').includes('Geräteschlüssel konnte nicht gelöscht werden: Schlüsselbund ist gesperrt'));
});

test('stores run in call order, so a removal is never overtaken by an earlier write', async () => {
  let freigeben;
  const bruecke = new FalscheBruecke({
    geheimnis_schreiben: (a) => {
      if (a.wert != null) return new Promise((r) => (freigeben = r));
      return null;
    },
  });
  const umg = testUmgebung({ bruecke });
  const schreiben = kopplungSpeichern({ apiUrl: 'ws://a', geraeteschluessel: 'k', restaurantName: 'R', geraetName: 'G' });
  const entfernen = kopplungSpeichern(null);
  await new Promise((r) => setImmediate(r));
  freigeben(null);
  await Promise.all([schreiben, entfernen]);
  assert.equal(umg.speicher.getItem('kopplung'), null);
  assert.deepEqual(bruecke.befehle('geheimnis_schreiben').map((a) => a.argumente.wert), ['k', null]);
});
