// Listens to the default sink's monitor and tells, to the sample, when sound was first heard.
// Each chunk parec hands over is taken to end at the moment it arrives; a sample's time is that
// moment less the samples after it, so parec's own buffering does not count as the program's.
import { spawn } from 'node:child_process';

const jetzt = () => performance.timeOrigin + performance.now();

export function ohrStarten({ rate = 44100, schwelle = 300 } = {}) {
  const parec = spawn('parec', ['--device=@DEFAULT_MONITOR@', '--format=s16le', '--channels=1', `--rate=${rate}`,
    '--raw', '--latency-msec=2'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let rest = Buffer.alloc(0);
  let zuletztLaut = 0;
  let zuletztGehoert = 0;
  /** @type {{ab: number, fertig: (zeit: number) => void}[]} */
  const wartende = [];
  /** @type {{ab: number, ms: number, fertig: (zeit: number) => void}[]} */
  const verstummen = [];
  parec.stdout.on('data', (stueck) => {
    const ankunft = jetzt();
    const daten = rest.length ? Buffer.concat([rest, stueck]) : stueck;
    const n = Math.floor(daten.length / 2);
    for (let i = 0; i < n; i++) {
      if (Math.abs(daten.readInt16LE(i * 2)) <= schwelle) continue;
      const zeit = ankunft - ((n - 1 - i) * 1000) / rate;
      zuletztLaut = zeit;
      for (let w = wartende.length - 1; w >= 0; w--) {
        if (zeit < wartende[w].ab) continue;
        wartende[w].fertig(zeit);
        wartende.splice(w, 1);
      }
    }
    zuletztGehoert = ankunft;
    rest = daten.subarray(n * 2);
    for (let w = verstummen.length - 1; w >= 0; w--) {
      const { ab, ms, fertig } = verstummen[w];
      if (zuletztGehoert - zuletztLaut < ms || zuletztGehoert < ab + ms) continue;
      fertig(zuletztLaut);
      verstummen.splice(w, 1);
    }
  });
  return {
    /** The time of the first loud sample at or after `ab`. */
    naechsterTon(ab, grenzeMs = 10000) {
      return new Promise((fertig, fehler) => {
        const timer = setTimeout(() => fehler(new Error('kein Ton am Monitor')), grenzeMs);
        wartende.push({ ab, fertig: (zeit) => (clearTimeout(timer), fertig(zeit)) });
      });
    },
    /**
     * The time of the last loud sample before the sound stops, once `ms` of silence followed it
     * and reached past `ab`. A sound that had stopped before `ab` gives a time before `ab`. Gaps
     * inside the sound must be shorter than `ms` (a continuous tone, such as the siren).
     */
    verstummt(ab, ms = 300, grenzeMs = 10000) {
      return new Promise((fertig, fehler) => {
        const timer = setTimeout(() => fehler(new Error('der Ton hört nicht auf')), grenzeMs);
        verstummen.push({ ab, ms, fertig: (zeit) => (clearTimeout(timer), fertig(zeit)) });
      });
    },
    /** Resolves once the monitor has carried `ms` of silence. */
    async stille(ms = 300, grenzeMs = 10000) {
      const ende = Date.now() + grenzeMs;
      while (!(zuletztGehoert - zuletztLaut >= ms)) {
        if (Date.now() > ende) throw new Error('der Monitor wird nicht still');
        await new Promise((r) => setTimeout(r, 20));
      }
    },
    beenden: () => parec.kill('SIGTERM'),
  };
}
