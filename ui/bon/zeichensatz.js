// Text layer of the receipt builder: every character that reaches paper is
// ASCII or one of the printable characters of code page 858, one byte each.

/**
 * The printable upper half of code page 858 (letters, currency signs and
 * symbols). Box drawing, shades, blocks and the spacing accents, soft hyphen,
 * double low line and no-break space are left out on purpose: they either
 * print as graphics or vanish on paper.
 * @type {ReadonlyMap<string, number>}
 */
export const codepageTabelle = new Map([
  ['Ç', 0x80], ['ü', 0x81], ['é', 0x82], ['â', 0x83], ['ä', 0x84], ['à', 0x85], ['å', 0x86], ['ç', 0x87],
  ['ê', 0x88], ['ë', 0x89], ['è', 0x8a], ['ï', 0x8b], ['î', 0x8c], ['ì', 0x8d], ['Ä', 0x8e], ['Å', 0x8f],
  ['É', 0x90], ['æ', 0x91], ['Æ', 0x92], ['ô', 0x93], ['ö', 0x94], ['ò', 0x95], ['û', 0x96], ['ù', 0x97],
  ['ÿ', 0x98], ['Ö', 0x99], ['Ü', 0x9a], ['ø', 0x9b], ['£', 0x9c], ['Ø', 0x9d], ['×', 0x9e], ['ƒ', 0x9f],
  ['á', 0xa0], ['í', 0xa1], ['ó', 0xa2], ['ú', 0xa3], ['ñ', 0xa4], ['Ñ', 0xa5], ['ª', 0xa6], ['º', 0xa7],
  ['¿', 0xa8], ['®', 0xa9], ['¬', 0xaa], ['½', 0xab], ['¼', 0xac], ['¡', 0xad], ['«', 0xae], ['»', 0xaf],
  ['Á', 0xb5], ['Â', 0xb6], ['À', 0xb7], ['©', 0xb8], ['¢', 0xbd], ['¥', 0xbe],
  ['ã', 0xc6], ['Ã', 0xc7], ['¤', 0xcf],
  ['ð', 0xd0], ['Ð', 0xd1], ['Ê', 0xd2], ['Ë', 0xd3], ['È', 0xd4], ['€', 0xd5], ['Í', 0xd6], ['Î', 0xd7],
  ['Ï', 0xd8], ['¦', 0xdd], ['Ì', 0xde],
  ['Ó', 0xe0], ['ß', 0xe1], ['Ô', 0xe2], ['Ò', 0xe3], ['õ', 0xe4], ['Õ', 0xe5], ['µ', 0xe6], ['þ', 0xe7],
  ['Þ', 0xe8], ['Ú', 0xe9], ['Û', 0xea], ['Ù', 0xeb], ['ý', 0xec], ['Ý', 0xed], ['¯', 0xee],
  ['±', 0xf1], ['¾', 0xf3], ['¶', 0xf4], ['§', 0xf5], ['÷', 0xf6], ['°', 0xf8], ['·', 0xfa], ['¹', 0xfb],
  ['³', 0xfc], ['²', 0xfd],
]);

/** @type {ReadonlyMap<number, string>} byte → character, for reading documents back */
export const codepageZeichen = new Map([...codepageTabelle].map(([zeichen, byte]) => [byte, zeichen]));

/**
 * Look-alikes for characters the printer cannot show; every replacement is
 * itself printable.
 * @type {ReadonlyMap<string, string>}
 */
export const ersatzTabelle = new Map([
  ['\u00b4', "'"],
  ['\u2018', "'"], ['\u2019', "'"], ['\u201a', "'"],
  ['\u201c', '"'], ['\u201d', '"'], ['\u201e', '"'],
  ['\u2011', '-'], ['\u2013', '-'], ['\u2014', '-'],
  ['\u2026', '...'],
  ['\u2022', '\u00b7'],
  ['\u00a0', ' '], ['\u2009', ' '], ['\u202f', ' '],
  ['\u0131', 'i'], ['\u0130', 'I'],
  ['\u0142', 'l'], ['\u0141', 'L'],
  ['\u0111', 'd'], ['\u0110', 'D'],
  ['\u0127', 'h'],
  ['\u0153', 'oe'], ['\u0152', 'OE'],
  ['\u0140', 'l'],
]);

// Most receipt text is plain printable ASCII and needs no work at all.
const NUR_ASCII = /^[\x20-\x7e]*$/;

function istDruckbar(zeichen) {
  const code = zeichen.codePointAt(0);
  return (code >= 0x20 && code < 0x7f) || codepageTabelle.has(zeichen);
}

function wirdVerworfen(code) {
  return code > 0xffff
    || (code >= 0x0300 && code <= 0x036f) // combining diacritical marks
    || (code >= 0x200b && code <= 0x200f) // zero-width space, joiners, direction marks
    || (code >= 0x2190 && code <= 0x2bff) // arrows, maths, box drawing, shapes, dingbats
    || (code >= 0xfe00 && code <= 0xfe0f); // variation selectors
}

function einzelnesZeichen(zeichen) {
  const code = zeichen.codePointAt(0);
  if (code === 9 || code === 10 || code === 13) return ' ';
  if (code < 32 || code === 127) return '';
  if (code < 128 || codepageTabelle.has(zeichen)) return zeichen;
  const ersatz = ersatzTabelle.get(zeichen);
  if (ersatz !== undefined) return ersatz;
  if (wirdVerworfen(code)) return '';
  // Accented letters fall back to their base letter (ő → o, Ş → S).
  const basis = String.fromCodePoint(zeichen.normalize('NFD').codePointAt(0));
  return istDruckbar(basis) ? basis : '?';
}

/**
 * Turns any text into text made only of printable ASCII and code-page
 * characters, so that its length is also its byte and column count.
 * @param {unknown} text
 * @returns {string}
 */
export function druckbarMachen(text) {
  const eingabe = text == null ? '' : String(text);
  if (NUR_ASCII.test(eingabe)) return eingabe;
  let ergebnis = '';
  for (const zeichen of eingabe) ergebnis += einzelnesZeichen(zeichen);
  return ergebnis;
}

/**
 * @param {unknown} text
 * @returns {number[]} one code page 858 byte per printed character
 */
export function textZuBytes(text) {
  const druckbar = druckbarMachen(text);
  const bytes = new Array(druckbar.length);
  for (let i = 0; i < druckbar.length; i += 1) {
    const code = druckbar.charCodeAt(i);
    bytes[i] = code < 128 ? code : codepageTabelle.get(druckbar[i]) ?? 0x3f;
  }
  return bytes;
}
