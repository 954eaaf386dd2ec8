// Start-up and idle cost of the real program (figures, never pass/fail):
//   - time from process start to the first heartbeat the page sent successfully to the host
//   - PSS of the host and its WebKit processes after 30 s idle
//   - CPU time used over 60 s idle (with and without a focused text field)
// Run inside the test environment:  eval "$(scripts/testenv start)"; node bench/start.js
import { readFileSync, readdirSync } from 'node:fs';
import { sitzungStarten } from '../tests/e2e/hilfen/webdriver.js';

const TAKT = 100;  // USER_HZ: the clock tick of /proc/*/stat on Linux
const bootZeit = Number(readFileSync('/proc/stat', 'utf8').match(/^btime (\d+)/m)[1]) * 1000;

function statFelder(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return text.slice(text.lastIndexOf(')') + 2).split(' ');  // fields from "state" (3rd) on
}
const startMs = (pid) => bootZeit + (Number(statFelder(pid)[19]) * 1000) / TAKT;
const cpuMs = (pid) => ((Number(statFelder(pid)[11]) + Number(statFelder(pid)[12])) * 1000) / TAKT;

function nachfahren(pid) {
  const alle = [pid];
  for (let i = 0; i < alle.length; i++) {
    for (const task of readdirSync(`/proc/${alle[i]}/task`)) {
      const kinder = readFileSync(`/proc/${alle[i]}/task/${task}/children`, 'utf8').split(' ').filter(Boolean);
      alle.push(...kinder.map(Number));
    }
  }
  return alle;
}

const pssKiB = (pid) => Number(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m)[1]);
const warten = (ms) => new Promise((r) => setTimeout(r, ms));

async function ersteHerzschlagZeit() {
  const sitzung = await sitzungStarten();
  try {
    const [programm] = readFileSync(`/proc/${sitzung.treiber.pid}/task/${sitzung.treiber.pid}/children`, 'utf8')
      .split(' ').filter(Boolean).map(Number);
    const zeitpunkt = await sitzung.warten(() => sitzung.skript(`
      const mark = performance.getEntriesByName('kellvio:erstes-lebenszeichen')[0];
      return mark ? performance.timeOrigin + mark.startTime : null;`), { grenzeMs: 20000, was: 'den ersten Herzschlag' });
    return zeitpunkt - startMs(programm);
  } finally {
    await sitzung.beenden();
  }
}

const messungen = [];
for (let i = 0; i < 5; i++) messungen.push(await ersteHerzschlagZeit());
messungen.sort((a, b) => a - b);
console.log(`erster Herzschlag nach Start: Median ${messungen[2].toFixed(0)} ms (${messungen.map((m) => m.toFixed(0)).join(', ')})`);

// Idle cost, measured twice: on the pairing screen as it comes up (the code field has the focus and
// its blinking caret repaints) and with nothing focused, as a station waiting for orders stands.
const sitzung = await sitzungStarten();
try {
  const programm = sitzung.programmPid();
  await warten(30000);
  const prozesse = nachfahren(programm);
  const pss = prozesse.reduce((summe, pid) => summe + pssKiB(pid), 0);
  console.log(`PSS nach 30 s Leerlauf: ${(pss / 1024).toFixed(1)} MiB über ${prozesse.length} Prozesse`);
  for (const fall of ['mit blinkendem Cursor', 'ohne Fokus']) {
    if (fall === 'ohne Fokus') await sitzung.skript('document.activeElement?.blur(); return null;');
    const vorher = nachfahren(programm).reduce((s, pid) => s + cpuMs(pid), 0);
    await warten(60000);
    const nachher = nachfahren(programm).reduce((s, pid) => s + cpuMs(pid), 0);
    const ms = nachher - vorher;
    console.log(`CPU in 60 s Leerlauf ${fall}: ${ms.toFixed(0)} ms = ${(ms / 600).toFixed(2)} % eines Kerns`);
  }
} finally {
  await sitzung.beenden();
}
