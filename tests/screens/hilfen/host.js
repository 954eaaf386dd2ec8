// A recording host behind the page's bridge: the page's `window.webkit.messageHandlers.kellvio`
// hands every command to Node, where the ui tests' recording stand-in answers it. Network
// printing goes over real loopback sockets to sim/drucker, as the host's own would.
import { FalscheBruecke } from '../../ui/hilfen/host.js';
import { netzBefehle } from '../../ui/druck/netzhost.js';

export { fehlschlag, haengt } from '../../ui/hilfen/host.js';

/**
 * Installs the bridge in every page of the context before its scripts run.
 * @param {import('playwright-core').BrowserContext} kontext
 * @param {object} antworten answers per command, as FalscheBruecke takes them
 */
export async function hostEinbauen(kontext, antworten = {}) {
  const bruecke = new FalscheBruecke({ ...netzBefehle, autostart_aktiv: false, autostart_setzen: ({ an }) => an, ...antworten });
  await kontext.exposeBinding('kellvioHostAufruf', (_quelle, nachricht) => bruecke.postMessage(nachricht));
  await kontext.addInitScript(() => {
    window.webkit = { messageHandlers: { kellvio: { postMessage: (nachricht) => window.kellvioHostAufruf(nachricht) } } };
  });
  return bruecke;
}
