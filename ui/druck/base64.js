// Byte data crosses to the host as standard Base64 text (padded with "=").

const STUECK = 0x8000;

/** @param {Uint8Array | number[]} bytes */
export function base64Kodieren(bytes) {
  let binaer = '';
  for (let i = 0; i < bytes.length; i += STUECK) {
    binaer += String.fromCharCode.apply(null, bytes.subarray ? bytes.subarray(i, i + STUECK) : bytes.slice(i, i + STUECK));
  }
  return btoa(binaer);
}

/** @param {string} text @returns {Uint8Array} */
export function base64Dekodieren(text) {
  const binaer = atob(text);
  const bytes = new Uint8Array(binaer.length);
  for (let i = 0; i < binaer.length; i += 1) bytes[i] = binaer.charCodeAt(i);
  return bytes;
}
