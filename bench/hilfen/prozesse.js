// What the benchmarks read about processes from /proc: start time, CPU time, memory, the tree
// below a process, and the machine's load.
import { readFileSync, readdirSync } from 'node:fs';
import { loadavg } from 'node:os';

const TAKT = 100;  // USER_HZ: the clock tick of /proc/*/stat on Linux
// The boot's wall-clock time, from the uptime read right now: /proc/stat's btime is cut to whole
// seconds and does not follow later clock steps, and read that way put process starts up to a
// second too early here (0.8 s: the start-up figures were that much too long).
const bootZeit = () => Date.now() - Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000;

function statFelder(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return text.slice(text.lastIndexOf(')') + 2).split(' ');  // fields from "state" (3rd) on
}

/** Wall-clock time (ms since the epoch) the process started, to one clock tick. */
export const startMs = (pid) => bootZeit() + (Number(statFelder(pid)[19]) * 1000) / TAKT;

/** User and system CPU time the process used so far, in ms; 0 once it is gone. */
export function cpuMs(pid) {
  try {
    const f = statFelder(pid);
    return ((Number(f[11]) + Number(f[12])) * 1000) / TAKT;
  } catch {
    return 0;
  }
}

/** Direct children of every thread of the process (a thread's children count as the process's). */
export function kinder(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`).flatMap((task) =>
      readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number));
  } catch {
    return [];
  }
}

/** The process and every process below it. */
export function nachfahren(pid) {
  const alle = [pid];
  for (let i = 0; i < alle.length; i++) alle.push(...kinder(alle[i]));
  return alle;
}

/** Proportional set size in KiB, 0 when the process is gone. */
export function pssKiB(pid) {
  try {
    return Number(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m)[1]);
  } catch {
    return 0;
  }
}

export const name = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
};

/** PSS of the whole tree in MiB, with the share of each process name. */
export function baumPss(pid) {
  const teile = {};
  let summe = 0;
  for (const p of nachfahren(pid)) {
    const kib = pssKiB(p);
    summe += kib;
    teile[name(p)] = (teile[name(p)] ?? 0) + kib / 1024;
  }
  return { mib: summe / 1024, teile };
}

/** CPU time of the whole tree over `ms` as a share of one core in percent, with each process name's share. */
export async function baumCpu(pid, ms) {
  const prozesse = nachfahren(pid).map((p) => ({ p, name: name(p), vorher: cpuMs(p) }));
  await new Promise((r) => setTimeout(r, ms));
  const teile = {};
  for (const { p, name: n, vorher } of prozesse) teile[n] = (teile[n] ?? 0) + ((cpuMs(p) - vorher) / ms) * 100;
  return { prozent: Object.values(teile).reduce((s, t) => s + t, 0), teile };
}

export const last = () => loadavg().map((l) => l.toFixed(2)).join(' / ');
