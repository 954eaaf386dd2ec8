// A CPU quota for the program under measurement, as a small counter PC would give it: a cgroup of
// its own with a share of one core, on cgroup v2 (cpu.max) or v1 (cpu.cfs_quota_us), whichever
// carries the cpu controller here. The program is started through a wrapper that enters the group
// before it becomes the program, so the WebKit processes it spawns later are born inside; the
// harness, the simulators and the sound monitor stay outside. Needs root.
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, rmdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const PERIODE_US = 100000;  // the kernel's default period: the quota is spent in 100 ms slices

/** Where the cpu controller lives: {version: 1|2, wurzel} from the mount table. */
function cpuController() {
  const mounts = readFileSync('/proc/self/mounts', 'utf8').split('\n').map((z) => z.split(' '));
  for (const [, ort, typ] of mounts) {
    if (typ !== 'cgroup2') continue;
    try {
      if (readFileSync(path.join(ort, 'cgroup.controllers'), 'utf8').split(/\s+/).includes('cpu')) {
        return { version: 2, wurzel: ort };
      }
    } catch {
      // an unreadable hierarchy does not carry our controller
    }
  }
  const v1 = mounts.find(([, , typ, optionen]) => typ === 'cgroup' && optionen?.split(',').includes('cpu'));
  if (v1) return { version: 1, wurzel: v1[1] };
  throw new Error('Kein cgroup-Controller „cpu“ gefunden (weder v2 noch v1) – die CPU-Quote geht hier nicht.');
}

const shellWort = (text) => `'${text.replaceAll("'", "'\\''")}'`;

/**
 * Creates the group with `anteil` of one core (0.1 = a tenth) and a wrapper that starts
 * `programm` inside it. The group goes again with `entfernen()`, on exceptions through the
 * caller's finally, and on SIGINT, SIGTERM and process exit by itself.
 */
export function cpuQuoteAnlegen(anteil, programm) {
  if (!(anteil > 0 && anteil <= 64)) throw new Error(`CPU-Anteil ${anteil} ist keine Zahl über 0`);
  const { version, wurzel } = cpuController();
  const ordner = path.join(wurzel, `kellvio-kette-${process.pid}`);
  const quoteUs = Math.max(1000, Math.round(anteil * PERIODE_US));  // the kernel's least quota is 1 ms
  mkdirSync(ordner);
  const huelle = mkdtempSync(path.join(tmpdir(), 'kellvio-quote-'));
  let entfernt = false;
  const entfernen = () => {
    if (entfernt) return;
    entfernt = true;
    process.off('exit', entfernen);
    process.off('SIGINT', abbruch);
    process.off('SIGTERM', abbruch);
    rmSync(huelle, { recursive: true, force: true });
    // A group can only go empty. Anything of the program still in it (a web process that outlived
    // its parent for a moment) moves back to where the harness runs, unharmed. A process that is
    // just exiting keeps the group busy for a moment after it left the list: try again for up to
    // two seconds (synchronously, as this also runs at the process's exit).
    for (let versuch = 0; ; versuch++) {
      for (const pid of mitglieder()) {
        try {
          writeFileSync(path.join(wurzel, 'cgroup.procs'), String(pid));
        } catch {
          // gone in the meantime
        }
      }
      try {
        rmdirSync(ordner);
        return;
      } catch (fehler) {
        if (fehler.code !== 'EBUSY' || versuch === 40) {
          console.error(`CPU-Quote ${ordner} bleibt stehen: ${fehler.message}`);
          return;
        }
        Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 50);
      }
    }
  };
  const abbruch = (signal) => {
    entfernen();
    process.exit(signal === 'SIGINT' ? 130 : 143);
  };
  const mitglieder = () => {
    try {
      return readFileSync(path.join(ordner, 'cgroup.procs'), 'utf8').split('\n').filter(Boolean).map(Number);
    } catch {
      return [];
    }
  };
  process.on('exit', entfernen);
  process.on('SIGINT', abbruch);
  process.on('SIGTERM', abbruch);
  try {
    if (version === 2) {
      // The parent must hand the controller down; the root may, whatever runs in it.
      writeFileSync(path.join(wurzel, 'cgroup.subtree_control'), '+cpu');
      writeFileSync(path.join(ordner, 'cpu.max'), `${quoteUs} ${PERIODE_US}`);
    } else {
      writeFileSync(path.join(ordner, 'cpu.cfs_period_us'), String(PERIODE_US));
      writeFileSync(path.join(ordner, 'cpu.cfs_quota_us'), String(quoteUs));
    }
    // The wrapper moves itself (and with it every later child) into the group, then becomes the
    // program; it refuses to start it outside the group.
    const start = path.join(huelle, 'kellvio');
    writeFileSync(start, `#!/bin/sh\necho $$ > ${shellWort(path.join(ordner, 'cgroup.procs'))} || exit 70\n`
      + `exec ${shellWort(programm)} "$@"\n`);
    chmodSync(start, 0o755);
    return {
      programm: start,
      text: `${String(anteil).replace('.', ',')} Kern (cgroup v${version}, ${quoteUs / 1000} ms je ${PERIODE_US / 1000} ms)`,
      /** Whether the process runs in the group. */
      enthaelt: (pid) => mitglieder().includes(pid),
      /** Periods so far and how many of them stopped the group for its quota, with the time lost. */
      drosselung() {
        const stat = Object.fromEntries(readFileSync(path.join(ordner, 'cpu.stat'), 'utf8').trim().split('\n')
          .map((z) => z.split(' ')).map(([k, v]) => [k, Number(v)]));
        return { perioden: stat.nr_periods, gedrosselt: stat.nr_throttled,
          ms: version === 2 ? stat.throttled_usec / 1000 : stat.throttled_time / 1e6 };
      },
      entfernen,
    };
  } catch (fehler) {
    entfernen();
    throw fehler;
  }
}
