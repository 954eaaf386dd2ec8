// Start-up and idle cost of the real program (figures, never pass/fail):
//   - time from process start to the first heartbeat the page sent successfully to the host
//   - PSS of the host and its WebKit processes after 30 s idle
//   - CPU time used over 60 s idle (with and without a focused text field)
// Run inside the test environment:  eval "$(scripts/testenv start)"; node bench/start.js
import { readFileSync } from 'node:fs';
import { sitzungStarten } from '../tests/e2e/hilfen/webdriver.js';
import { cpuMs, nachfahren, pssKiB, startMs } from './hilfen/prozesse.js';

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
