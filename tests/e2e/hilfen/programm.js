// Starts the real program directly (no WebDriver) and looks at its windows and tray over X and D-Bus.
import { spawn, execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { programmPfad, wartenBis } from './webdriver.js';

const ausfuehren = promisify(execFile);

export { wartenBis as warten };

/**
 * Starts kellvio; the result carries the child, its stderr text and an `ende` promise with the
 * exit code. `env` replaces the environment.
 */
export function programmStarten(argumente = [], { env = process.env } = {}) {
  const kind = spawn(programmPfad, argumente, { stdio: ['ignore', 'ignore', 'pipe'], env });
  const programm = { kind, stderr: '' };
  kind.stderr.on('data', (d) => (programm.stderr += d));
  programm.ende = new Promise((resolve) => kind.once('exit', (code, signal) => resolve({ code, signal })));
  return programm;
}

export async function programmBeenden(programm) {
  if (programm.kind.exitCode !== null || programm.kind.signalCode !== null) return;
  programm.kind.kill('SIGTERM');
  await programm.ende;
}

/** X window ids whose title is exactly `titel`; only mapped (visible) ones with sichtbar. */
export async function fenster(titel, { sichtbar = false } = {}) {
  const args = ['search', ...(sichtbar ? ['--onlyvisible'] : []), '--name', `^${titel}$`];
  try {
    const { stdout } = await ausfuehren('xdotool', args);
    return stdout.split('\n').filter(Boolean);
  } catch {
    return [];  // xdotool exits 1 when nothing matches
  }
}

/** Real key presses (XTEST) into the window: GTK ignores synthetic events sent to a window. */
export async function taste(fensterId, ...tasten) {
  await ausfuehren('xdotool', ['windowactivate', '--sync', fensterId]);
  await ausfuehren('xdotool', ['key', ...tasten]);
}

export async function fensterSchliessen(titel) {
  await ausfuehren('wmctrl', ['-c', titel]);
}

async function gdbus(...args) {
  const { stdout } = await ausfuehren('gdbus', ['call', '--session', ...args]);
  return stdout;
}

/** The bus name a process holds (for programs without a well-known name, e.g. under automation). */
export async function busnameVon(pid) {
  const namen = (await gdbus('--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
    '--method', 'org.freedesktop.DBus.ListNames')).match(/':[0-9.]+'/g).map((n) => n.slice(1, -1));
  for (const name of namen) {
    const antwort = await gdbus('--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
      '--method', 'org.freedesktop.DBus.GetConnectionUnixProcessID', name).catch(() => '');
    if (antwort.includes(`uint32 ${pid},`)) return name;
  }
  return undefined;
}

/** The tray icon's title (its tooltip), read from the indicator's StatusNotifierItem object. */
export async function trayTitel(busname) {
  const antwort = await gdbus('--dest', busname, '--object-path', '/org/ayatana/NotificationItem/haupt',
    '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Title');
  return antwort.match(/<'(.*)'>/)[1];
}

/** Clicks a tray menu entry by its label through the indicator's com.canonical.dbusmenu interface. */
export async function trayMenueKlicken(label, anwendungsId = 'de.kellvio.station') {
  const besitzer = (await gdbus('--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
    '--method', 'org.freedesktop.DBus.GetNameOwner', anwendungsId)).match(/'([^']+)'/)[1];
  const pfad = '/org/ayatana/NotificationItem/haupt/Menu';
  const layout = await gdbus('--dest', besitzer, '--object-path', pfad, '--method',
    'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]');
  const eintrag = [...layout.matchAll(/\((\d+), \{([^}]*)\}/g)].find(([, , eigenschaften]) =>
    eigenschaften.includes(`'label': <'${label}'>`));
  if (!eintrag) throw new Error(`Kein Tray-Eintrag „${label}“ in ${layout}`);
  await gdbus('--dest', besitzer, '--object-path', pfad, '--method', 'com.canonical.dbusmenu.Event',
    '--', eintrag[1], 'clicked', '<int32 0>', '0');
}
