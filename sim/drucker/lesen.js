// Reads an ESC/POS byte stream back into what a receipt printer would put on
// paper: text lines with their alignment and styles, plus marks for QR codes,
// raster images, the drawer pulse and the cut. Written independently of the
// Web UI's encoder (its own full code page 858 table) so that tests reading
// documents through it also check the encoder.

/** Upper half of code page 858 (code page 850 with € at 0xD5), 0x80–0xFF. */
const CP858_OBEN = [
  'Ç', 'ü', 'é', 'â', 'ä', 'à', 'å', 'ç', 'ê', 'ë', 'è', 'ï', 'î', 'ì', 'Ä', 'Å',
  'É', 'æ', 'Æ', 'ô', 'ö', 'ò', 'û', 'ù', 'ÿ', 'Ö', 'Ü', 'ø', '£', 'Ø', '×', 'ƒ',
  'á', 'í', 'ó', 'ú', 'ñ', 'Ñ', 'ª', 'º', '¿', '®', '¬', '½', '¼', '¡', '«', '»',
  '░', '▒', '▓', '│', '┤', 'Á', 'Â', 'À', '©', '╣', '║', '╗', '╝', '¢', '¥', '┐',
  '└', '┴', '┬', '├', '─', '┼', 'ã', 'Ã', '╚', '╔', '╩', '╦', '╠', '═', '╬', '¤',
  'ð', 'Ð', 'Ê', 'Ë', 'È', '€', 'Í', 'Î', 'Ï', '┘', '┌', '█', '▄', '¦', 'Ì', '▀',
  'Ó', 'ß', 'Ô', 'Ò', 'õ', 'Õ', 'µ', 'þ', 'Þ', 'Ú', 'Û', 'Ù', 'ý', 'Ý', '¯', '´',
  '\u00ad', '±', '‗', '¾', '¶', '§', '÷', '¸', '°', '¨', '·', '¹', '³', '²', '■', '\u00a0',
];

/**
 * @param {number} byte
 * @returns {string} the code page 858 character of a byte (controls as U+FFFD)
 */
export function cp858Zeichen(byte) {
  if (byte >= 0x20 && byte < 0x7f) return String.fromCharCode(byte);
  if (byte >= 0x80) return CP858_OBEN[byte - 0x80];
  return '\ufffd';
}

/**
 * @typedef {{ausrichtung: 'links'|'mitte'|'rechts', fett: boolean, gross: boolean, hoch: boolean,
 *   invers: boolean, breitFaktor: number, hochFaktor: number}} Stil
 * @typedef {{art: 'zeile', text: string, bytes: number[], stil: Stil}
 *   | {art: 'qr', daten: string, stil: Stil}
 *   | {art: 'raster', breitePunkte: number, hoehePunkte: number, daten: number[], stil: Stil}
 *   | {art: 'kassenlade'} | {art: 'schnitt'} | {art: 'init'}
 *   | {art: 'codepage', nummer: number} | {art: 'befehl', bytes: number[]}} Teil
 */

function neuerStil() {
  return { ausrichtung: 'links', fett: false, gross: false, hoch: false, invers: false, breitFaktor: 1, hochFaktor: 1 };
}

// Character size as GS ! and ESC ! set it: width and height factors, with the flags derived.
function groesseSetzen(stil, breitFaktor, hochFaktor) {
  stil.breitFaktor = breitFaktor;
  stil.hochFaktor = hochFaktor;
  stil.gross = breitFaktor > 1;
  stil.hoch = !stil.gross && hochFaktor > 1;
}

function ausrichtungVon(n) {
  return ['links', 'mitte', 'rechts'][n % 48] ?? 'links';
}

// Lengths of fixed-size commands this reader understands but does not show.
const ESC_LAENGE = { 0x2d: 3, 0x32: 2, 0x33: 3, 0x4d: 3, 0x64: 3 };
const GS_LAENGE = { 0x48: 3, 0x66: 3, 0x68: 3, 0x77: 3 };

function wert16(bytes, i) {
  return (bytes[i] ?? 0) + 256 * (bytes[i + 1] ?? 0);
}

/**
 * Splits an ESC/POS document into printed lines and marked events.
 * @param {Uint8Array | number[]} bytes
 * @returns {Teil[]}
 */
export function dokumentLesen(bytes) {
  const lage = { teile: [], stil: neuerStil(), zeile: [], qrDaten: null };
  let i = 0;
  while (i < bytes.length) {
    const b = bytes[i];
    if (b === 0x0a) {
      zeileAbschliessen(lage);
      i += 1;
    } else if (b === 0x1b) {
      i = escLesen(bytes, i, lage);
    } else if (b === 0x1d) {
      i = gsLesen(bytes, i, lage);
    } else if (b === 0x1c && bytes[i + 1] === 0x2e) {
      i += 2; // cancel Kanji mode: nothing to show
    } else if (b === 0x10 && bytes[i + 1] === 0x04) {
      i += 3; // real-time status query
    } else {
      lage.zeile.push(b);
      i += 1;
    }
  }
  if (lage.zeile.length > 0) zeileAbschliessen(lage);
  return lage.teile;
}

function zeileAbschliessen(lage) {
  const text = lage.zeile.map(cp858Zeichen).join('');
  lage.teile.push({ art: 'zeile', text, bytes: lage.zeile, stil: { ...lage.stil } });
  lage.zeile = [];
}

function escLesen(bytes, i, lage) {
  const befehl = bytes[i + 1];
  const n = bytes[i + 2] ?? 0;
  switch (befehl) {
    case 0x40: lage.teile.push({ art: 'init' }); lage.stil = neuerStil(); return i + 2;
    case 0x74: lage.teile.push({ art: 'codepage', nummer: n }); return i + 3;
    case 0x61: lage.stil.ausrichtung = ausrichtungVon(n); return i + 3;
    case 0x45: lage.stil.fett = (n & 1) === 1; return i + 3;
    case 0x70: lage.teile.push({ art: 'kassenlade' }); return i + 5;
    case 0x21: // ESC ! n: print mode; bit 3 emphasised, bit 4 double height, bit 5 double width
      lage.stil.fett = (n & 0x08) !== 0;
      groesseSetzen(lage.stil, n & 0x20 ? 2 : 1, n & 0x10 ? 2 : 1);
      return i + 3;
    default: {
      const laenge = ESC_LAENGE[befehl] ?? 2;
      lage.teile.push({ art: 'befehl', bytes: Array.from(bytes.slice(i, i + laenge)) });
      return i + laenge;
    }
  }
}

function gsLesen(bytes, i, lage) {
  const befehl = bytes[i + 1];
  const n = bytes[i + 2] ?? 0;
  if (befehl === 0x28 && n === 0x6b) return qrLesen(bytes, i, lage);
  if (befehl === 0x76 && n === 0x30) {
    const breite = wert16(bytes, i + 4);
    const hoehe = wert16(bytes, i + 6);
    const daten = Array.from(bytes.slice(i + 8, i + 8 + breite * hoehe));
    lage.teile.push({ art: 'raster', breitePunkte: breite * 8, hoehePunkte: hoehe, daten, stil: { ...lage.stil } });
    return i + 8 + breite * hoehe;
  }
  if (befehl === 0x21) {
    groesseSetzen(lage.stil, ((n >> 4) & 7) + 1, (n & 7) + 1);
    return i + 3;
  }
  if (befehl === 0x42) { lage.stil.invers = (n & 1) === 1; return i + 3; }
  if (befehl === 0x56) {
    lage.teile.push({ art: 'schnitt' });
    return i + (n === 65 || n === 66 ? 4 : 3);
  }
  const laenge = GS_LAENGE[befehl] ?? 2;
  lage.teile.push({ art: 'befehl', bytes: Array.from(bytes.slice(i, i + laenge)) });
  return i + laenge;
}

// GS ( k: only "store data" and "print symbol" matter for reading.
function qrLesen(bytes, i, lage) {
  const laenge = wert16(bytes, i + 3);
  const daten = Array.from(bytes.slice(i + 5, i + 5 + laenge));
  if (daten[0] === 0x31 && daten[1] === 0x50) lage.qrDaten = daten.slice(3).map(cp858Zeichen).join('');
  if (daten[0] === 0x31 && daten[1] === 0x51) lage.teile.push({ art: 'qr', daten: lage.qrDaten ?? '', stil: { ...lage.stil } });
  return i + 5 + laenge;
}

const STILNAMEN = [['fett', 'fett'], ['gross', 'groß'], ['hoch', 'hoch'], ['invers', 'invers']];

function zeileDarstellen(teil, breite) {
  const platz = Math.floor(breite / teil.stil.breitFaktor);
  const text = teil.text;
  let gestellt = text;
  if (teil.stil.ausrichtung === 'mitte') gestellt = ' '.repeat(Math.max(0, Math.floor((platz - text.length) / 2))) + text;
  if (teil.stil.ausrichtung === 'rechts') gestellt = text.padStart(platz);
  const stile = STILNAMEN.filter(([feld]) => teil.stil[feld]).map(([, name]) => name);
  return stile.length > 0 ? `${gestellt.trimEnd().padEnd(platz)}  ‹${stile.join(', ')}›` : gestellt.trimEnd();
}

/**
 * A document as text a person can read: lines placed by their alignment,
 * styles in ‹…› behind the line, everything else in […].
 * @param {Uint8Array | number[]} bytes
 * @param {number} [breite] characters per line of the paper (32 or 48)
 */
export function dokumentAlsText(bytes, breite = 48) {
  const aus = [];
  for (const teil of dokumentLesen(bytes)) {
    if (teil.art === 'zeile') aus.push(zeileDarstellen(teil, breite));
    else if (teil.art === 'qr') aus.push(`[QR-Code: ${teil.daten}]`);
    else if (teil.art === 'raster') aus.push(`[Rasterbild ${teil.breitePunkte}×${teil.hoehePunkte} Punkte]`);
    else if (teil.art === 'kassenlade') aus.push('[Kassenlade öffnen]');
    else if (teil.art === 'schnitt') aus.push('[Schnitt]');
    else if (teil.art === 'befehl') aus.push(`[Befehl ${teil.bytes.map((b) => b.toString(16).padStart(2, '0')).join(' ')}]`);
  }
  return aus.join('\n');
}
