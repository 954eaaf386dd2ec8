// A small seeded random source (mulberry32): the same seed gives the same sequence, so demo
// data and generated test inputs can be replayed.

/** @param {number} [seed] */
export function zufallsquelle(seed = Date.now()) {
  let a = seed >>> 0;
  const naechste = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    zahl: naechste,
    ganz: (min, max) => min + Math.floor(naechste() * (max - min + 1)),
    eins: (liste) => liste[Math.floor(naechste() * liste.length)],
    chance: (p) => naechste() < p,
  };
}
