// Receipts and printing as one import: loading this module also fills the
// station core's seams for the print queue, the printer check and the
// receipt's driver switch.

export * from './adressen.js';
export * from './senden.js';
export * from './warteschlange.js';
export * from './pruefung.js';
export { bonErstellen, fahrerAufBonSetzen, navigationsAdresse } from '../bon/thekenbon.js';
export { kuechenbonErstellen } from '../bon/kuechenbon.js';
export { fahrerAbrechnungErstellen } from '../bon/abrechnung.js';
export { testdruckErstellen } from '../bon/testdruck.js';
export { bonVorschau } from '../bon/vorschau.js';
