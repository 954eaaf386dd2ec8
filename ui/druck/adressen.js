// Printer addresses: "win:{name}" for a spooler printer, "tcp:{host}:{port}"
// for a network printer that takes raw ESC/POS.

export const STANDARD_PORT = 9100;

const WIN = 'win:';
const NETZ = /^tcp:([A-Za-z0-9.-]{1,63}):([0-9]{1,5})$/;

/** @param {string} name Windows printer name */
export function windowsAdresse(name) {
  return WIN + name;
}

/**
 * @param {unknown} adresse
 * @returns {string | null} the printer name, or null for anything but "win:…"
 */
export function windowsNameLesen(adresse) {
  return typeof adresse === 'string' && adresse.startsWith(WIN) ? adresse.slice(WIN.length) : null;
}

/**
 * @param {string} host
 * @param {number} port
 */
export function netzAdresse(host, port) {
  return `tcp:${host}:${port}`;
}

/**
 * @param {unknown} adresse
 * @returns {{host: string, port: number} | null}
 */
export function netzAdresseLesen(adresse) {
  if (typeof adresse !== 'string') return null;
  const treffer = NETZ.exec(adresse);
  if (!treffer) return null;
  const port = Number(treffer[2]);
  return port >= 1 && port <= 65535 ? { host: treffer[1], port } : null;
}

const VIER_ZAHLEN = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/;
const NAMENSTEIL = /^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$/;

/**
 * Whether a typed-in host is worth storing: a dotted IPv4 address with every
 * group up to 255, or a host name of dot-separated labels.
 * @param {unknown} text
 */
export function hostGueltig(text) {
  if (typeof text !== 'string') return false;
  const zahlen = VIER_ZAHLEN.exec(text);
  if (zahlen) return zahlen.slice(1).every((gruppe) => Number(gruppe) <= 255);
  return text.length >= 1 && text.length <= 63 && text.split('.').every((teil) => NAMENSTEIL.test(teil));
}
