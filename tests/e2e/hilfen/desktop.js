// A desktop of its own for a test: a private test environment with the window manager named
// (scripts/testenv, KELLVIO_DESKTOP), and what that window manager reports about a window.
import { execFile } from 'node:child_process';
import { cpSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

const ausfuehren = promisify(execFile);

/** The window managers of the desktops restaurants run, as scripts/testenv starts them. */
export const DESKTOPS = ['openbox', 'mutter', 'kwin', 'xfwm4', 'muffin', 'gnome-wayland'];

/**
 * Starts a private test environment with the desktop's window manager; `trayhost: false` leaves
 * out the panel's tray host (GNOME without the AppIndicator extension).
 */
export async function desktopStarten(name, { trayhost = true } = {}) {
  const { stdout } = await ausfuehren('scripts/testenv', ['start'], {
    env: { ...process.env, KELLVIO_DESKTOP: name, KELLVIO_TRAYHOST: trayhost ? 'an' : 'aus' },
  });
  const umgebung = {};
  for (const [, name, wert] of stdout.matchAll(/^export (\w+)=(\S*)$/gm)) umgebung[name] = wert;
  const env = { ...process.env, ...umgebung };
  const x = async (programm, ...args) => (await ausfuehren(programm, args, { env })).stdout;
  return {
    name,
    umgebung,
    x,
    // The window manager's and X server's logs stay with the test's artefacts.
    async stoppen() {
      const ziel = path.join(process.env.KELLVIO_ARTEFAKTE ?? path.resolve('tests/artefakte'), `desktop-${name}`);
      mkdirSync(ziel, { recursive: true });
      cpSync(path.join(umgebung.KELLVIO_TESTENV, 'log'), ziel, { recursive: true });
      await ausfuehren('scripts/testenv', ['stop', umgebung.KELLVIO_TESTENV]);
    },
  };
}

const zahlen = (text) => (text.match(/0x[0-9a-f]+/gi) ?? []).map((h) => Number.parseInt(h, 16));

/** Managed windows by title (wmctrl -l: the window manager's client list). */
export async function verwalteteFenster(desktop, titel) {
  const liste = await desktop.x('wmctrl', '-l');
  return liste.split('\n').filter((z) => z.split(/\s+/).slice(3).join(' ') === titel).map((z) => Number.parseInt(z, 16));
}

/**
 * The window as the window manager sees it: mapped and viewable, minimised (_NET_WM_STATE_HIDDEN),
 * kept above, the active window, and its place in the stacking order (-1 when the list is empty:
 * xfwm4 leaves it empty at times, so no check relies on it alone).
 */
export async function fensterSicht(desktop, id) {
  const hex = `0x${id.toString(16)}`;
  const [info, zustand, wurzel] = await Promise.all([
    desktop.x('xwininfo', '-id', hex),
    desktop.x('xprop', '-id', hex, '_NET_WM_STATE', 'WM_TRANSIENT_FOR'),
    desktop.x('xprop', '-root', '_NET_ACTIVE_WINDOW', '_NET_CLIENT_LIST_STACKING'),
  ]);
  const [aktiv] = zahlen(wurzel.split('\n').find((z) => z.startsWith('_NET_ACTIVE_WINDOW')) ?? '');
  const stapel = zahlen(wurzel.split('\n').find((z) => z.startsWith('_NET_CLIENT_LIST_STACKING')) ?? '');
  const transient = zahlen(zustand.split('\n').find((z) => z.startsWith('WM_TRANSIENT_FOR')) ?? '');
  return {
    sichtbar: info.includes('Map State: IsViewable'),
    minimiert: zustand.includes('_NET_WM_STATE_HIDDEN'),
    oben: zustand.includes('_NET_WM_STATE_ABOVE'),
    aktiv: aktiv === id,
    stapel,
    transientFuer: transient[0] ?? null,
    geometrie: info,
  };
}

/** The window's frame-free geometry on the screen: {x, y, breite, hoehe}. */
export function geometrieLesen(info) {
  const wert = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: wert('Absolute upper-left X'), y: wert('Absolute upper-left Y'), breite: wert('Width'), hoehe: wert('Height') };
}

const gdbus = (desktop, ...args) => desktop.x('gdbus', 'call', '--session', ...args);
const DBUS = ['--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus', '--method'];

/** Clicks a tray menu entry of the program with process id `pid`, as the panel would. */
export async function trayKlicken(desktop, pid, label) {
  const namen = (await gdbus(desktop, ...DBUS, 'org.freedesktop.DBus.ListNames')).match(/':[0-9.]+'/g)
    .map((n) => n.slice(1, -1));
  let besitzer;
  for (const name of namen) {
    const antwort = await gdbus(desktop, ...DBUS, 'org.freedesktop.DBus.GetConnectionUnixProcessID', name)
      .catch(() => '');
    if (antwort.includes(`uint32 ${pid},`)) besitzer = name;
  }
  if (!besitzer) throw new Error(`Programm ${pid} ist nicht am Sitzungsbus`);
  const pfad = '/org/ayatana/NotificationItem/haupt/Menu';
  const layout = await gdbus(desktop, '--dest', besitzer, '--object-path', pfad, '--method',
    'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]');
  const eintrag = [...layout.matchAll(/\((\d+), \{([^}]*)\}/g)].find(([, , e]) => e.includes(`'label': <'${label}'>`));
  if (!eintrag) throw new Error(`Kein Tray-Eintrag „${label}“`);
  await gdbus(desktop, '--dest', besitzer, '--object-path', pfad, '--method', 'com.canonical.dbusmenu.Event',
    '--', eintrag[1], 'clicked', '<int32 0>', '0');
}
