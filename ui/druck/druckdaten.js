// The bytes that leave for the printer. Every document of ours starts with ESC @ and ESC t n and a
// counter receipt's content with "="; a document ends with its cut. This PC's print options are
// laid over that shape in one pass, just before a job is sent, so a changed option reaches
// receipts that were queued before it.

const START = 5; // ESC @ ESC t n
const KANJI_AUS = [/* FS . cancel Kanji character mode */ 0x1c, 0x2e];
const MITTE = [/* ESC a 1: centre */ 0x1b, 0x61, 0x01];
const LINKS = [/* ESC a 0: left */ 0x1b, 0x61, 0x00];
const KASSENLADE = [/* ESC p: drawer pin 2, 50 ms on, 500 ms off */ 0x1b, 0x70, 0x00, 0x19, 0xfa];
const SCHNITT = [/* GS V */ 0x1d, 0x56];

/** @param {Uint8Array} bytes */
function istUnserDokument(bytes) {
  return bytes.length >= START && bytes[0] === 0x1b && bytes[1] === 0x40 && bytes[2] === 0x1b && bytes[3] === 0x74;
}

/** @param {Uint8Array} bytes */
function schnittLaenge(bytes) {
  const n = bytes.length;
  return n >= START + 3 && bytes[n - 3] === SCHNITT[0] && bytes[n - 2] === SCHNITT[1] ? 3 : 0;
}

/**
 * One of our documents as this PC's printer gets it: FS . so that printers set to Kanji mode do
 * not read our code page bytes as double-byte characters, the printer's number for code page 858,
 * the logo raster centred in front of the content, and the cash-drawer pulse before the cut of a
 * counter receipt. Anything that is not one of our documents goes out unchanged.
 * @param {Uint8Array} dokument
 * @param {{codepage: number, kassenlade: boolean}} optionen this job's print options (already checked)
 * @param {Uint8Array | null} [raster] a complete GS v 0 command, or null for no logo
 * @returns {Uint8Array}
 */
export function druckdatenFertigen(dokument, optionen, raster = null) {
  if (!istUnserDokument(dokument)) return dokument;
  const kassenlade = optionen.kassenlade && dokument[START] === 0x3d;
  const schnitt = kassenlade ? schnittLaenge(dokument) : 0;
  const n = dokument.length;
  const teile = [
    dokument.subarray(0, 2), KANJI_AUS, [dokument[2], dokument[3], optionen.codepage],
    ...(raster ? [MITTE, raster, LINKS] : []),
    dokument.subarray(START, n - schnitt),
    kassenlade ? KASSENLADE : [],
    dokument.subarray(n - schnitt),
  ];
  const aus = new Uint8Array(teile.reduce((summe, teil) => summe + teil.length, 0));
  let stelle = 0;
  for (const teil of teile) {
    aus.set(teil, stelle);
    stelle += teil.length;
  }
  return aus;
}
