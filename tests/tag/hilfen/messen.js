// What the day test observes from outside the program: memory and open files of a process, its
// web and network process, and whether the sound server's null sink is playing anything right now.
import { readFileSync, readdirSync } from 'node:fs';
import { spawn } from 'node:child_process';

function rollup(pid, ...felder) {
  try {
    const zeilen = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').split('\n');
    return felder.reduce((summe, feld) => summe + Number(zeilen.find((z) => z.startsWith(`${feld}:`)).split(/\s+/)[1]), 0);
  } catch {
    return null;
  }
}

/** Proportional set size in KiB, or null when the process is gone. */
export const pss = (pid) => rollup(pid, 'Pss');

/**
 * Memory the process alone holds (USS: private clean and dirty pages) in KiB, or null. Unlike PSS
 * it does not move when other processes start or end that map the same libraries.
 */
export const privat = (pid) => rollup(pid, 'Private_Clean', 'Private_Dirty');

/** Whether the process still runs (a zombie waiting for its parent counts as ended). */
export function laeuft(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

/** Open file descriptors, or null when the process is gone. */
export function offeneDateien(pid) {
  try {
    return readdirSync(`/proc/${pid}/fd`).length;
  } catch {
    return null;
  }
}

function kinder(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').split(' ').filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

function name(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

/** The first process below `programmPid` whose name starts with `vorsilbe`, or null. */
function nachfahre(programmPid, vorsilbe) {
  const warteschlange = [programmPid];
  while (warteschlange.length > 0) {
    const pid = warteschlange.shift();
    for (const kind of kinder(pid)) {
      if (name(kind).startsWith(vorsilbe)) return kind;
      warteschlange.push(kind);
    }
  }
  return null;
}

/** The WebKit web process below the program (the kernel cuts its name to 15 characters). */
export const webprozess = (programmPid) => nachfahre(programmPid, 'WebKitWebProces');

/** The WebKit network process below the program: it holds the page's sockets and caches. */
export const netzprozess = (programmPid) => nachfahre(programmPid, 'WebKitNetworkPr');

/**
 * Listens to the null sink's monitor and keeps, per 100 ms, whether anything audible played.
 * `laut(von, bis)` tells whether sound was present in that span, `stillSeit()` since when it is quiet.
 */
export function tonMithoeren() {
  const rate = 8000;
  const fenster = rate / 10;
  /** @type {{zeit: number, laut: boolean}[]} */
  const stuecke = [];
  let aufnahme;
  const aufnehmen = () => {
    aufnahme = spawn('parec', ['--device=@DEFAULT_MONITOR@', '--format=s16le', '--channels=1', `--rate=${rate}`, '--raw', '--latency-msec=20'],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    let rest = Buffer.alloc(0);
    aufnahme.stdout.on('data', (daten) => {
      rest = Buffer.concat([rest, daten]);
      while (rest.length >= fenster * 2) {
        let spitze = 0;
        for (let i = 0; i < fenster; i += 1) spitze = Math.max(spitze, Math.abs(rest.readInt16LE(i * 2)));
        stuecke.push({ zeit: Date.now(), laut: spitze > 300 });
        rest = rest.subarray(fenster * 2);
      }
    });
  };
  aufnehmen();
  return {
    laut: (von, bis) => stuecke.some((s) => s.zeit >= von && s.zeit <= bis && s.laut),
    /** The longest stretch without sound from `von` to `bis`, in ms (the whole span when all was quiet). */
    laengsteStille: (von, bis) => {
      let laengste = 0;
      let seit = von;
      for (const s of stuecke) {
        if (s.zeit < von || s.zeit > bis || !s.laut) continue;
        laengste = Math.max(laengste, s.zeit - seit);
        seit = s.zeit;
      }
      return Math.max(laengste, bis - seit);
    },
    /** The last moment with sound before `bis`, or null. */
    zuletztLaut: (bis = Date.now()) => stuecke.filter((s) => s.laut && s.zeit <= bis).at(-1)?.zeit ?? null,
    /** Whether the recording has reached `zeit` (the monitor lags a little). */
    erreicht: (zeit) => (stuecke.at(-1)?.zeit ?? 0) >= zeit,
    /** Listens on a sound server that replaced the old one; what was heard so far stays. */
    neuAnsetzen: () => {
      aufnahme.kill('SIGTERM');
      aufnehmen();
    },
    beenden: () => aufnahme.kill('SIGTERM'),
  };
}
