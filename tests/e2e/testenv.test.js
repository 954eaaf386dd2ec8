// The private test environment itself: a start that fails half-way must not leave processes or
// its folder behind (they would pile up over many test runs on a build machine).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const ausfuehren = promisify(execFile);

/** Processes with a file open below `ordner`: everything the environment starts logs into it. */
function prozesseMitDateienIn(ordner) {
  const treffer = [];
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    let fds = [];
    try {
      fds = readdirSync(`/proc/${pid}/fd`);
    } catch {
      continue;  // ended meanwhile, or not ours to look at
    }
    const ziele = fds.map((fd) => {
      try {
        return readlinkSync(`/proc/${pid}/fd/${fd}`);
      } catch {
        return '';
      }
    });
    if (ziele.some((z) => z.startsWith(`${ordner}/`))) treffer.push(Number(pid));
  }
  return treffer;
}

test('scheitert der Start mittendrin, endet alles schon Gestartete und der Ordner verschwindet', { timeout: 60000 }, async (t) => {
  const attrappen = mkdtempSync(path.join(tmpdir(), 'kellvio-attrappe-'));
  t.after(() => rmSync(attrappen, { recursive: true, force: true }));
  // An "openbox" that never comes up, after X server and session bus already run.
  const notiz = path.join(attrappen, 'notiz');
  writeFileSync(path.join(attrappen, 'openbox'), `#!/bin/sh\necho "$HOME" > ${notiz}\nexit 1\n`, { mode: 0o755 });

  const lauf = await ausfuehren('scripts/testenv', ['start'], {
    env: { ...process.env, PATH: `${attrappen}:${process.env.PATH}` },
  }).then(() => ({ code: 0 }), (fehler) => fehler);
  assert.notEqual(lauf.code, 0);
  assert.match(lauf.stderr, /openbox kam nicht hoch/);

  const ordner = path.dirname(readFileSync(notiz, 'utf8').trim());
  assert.match(ordner, /^\/tmp\/kellvio-testenv\./);
  assert.equal(existsSync(ordner), false, 'der Ordner der Testumgebung ist weg');
  assert.deepEqual(prozesseMitDateienIn(ordner), [], 'X-Server und Sitzungsbus laufen nicht mehr');
});
