// Cost of one full render (neuZeichnen) of the order view with 500 held orders, 60 cards shown
// and one order selected (figures, never pass/fail; the goal is under 8 ms):
//   - in Debian's Chromium (browser-only mode, ui/ served from loopback)
//   - in the real program over WebDriver, when KELLVIO_BUILD has one and a display is there
//     (inside the test environment: eval "$(scripts/testenv start)"; node bench/ansicht.js)
import { existsSync } from 'node:fs';
import { browserStarten } from '../tests/screens/hilfen/browser.js';
import { uiServerStarten } from '../sim/ui-server.js';
import { programmPfad, sitzungStarten } from '../tests/e2e/hilfen/webdriver.js';
import { messen } from './hilfen/rendern.js';

const LAEUFE = 300;
const AUFWAERMEN = 50;

function ausgeben(wo, e) {
  console.log(`${wo}: ${e.karten} Karten, gewählt ${e.gewaehlt}; ganz neu gezeichnet: Skript Median ${e.skript.toFixed(2)} ms, ` +
    `mit Stil und Layout Median ${e.mitLayout.toFixed(2)} ms (90 % unter ${e.p90.toFixed(2)} ms); `
    + `eine Bestellung geändert ${e.eineAenderung.toFixed(2)} ms, ${LAEUFE} Läufe`);
}

async function chromium() {
  const [browser, ui] = await Promise.all([browserStarten(), uiServerStarten()]);
  try {
    const seite = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage();
    await seite.goto(`${ui.url}/index.html`);
    await seite.locator('.code-eingabe').waitFor();
    ausgeben('Chromium', await seite.evaluate(`(${messen})(${LAEUFE}, ${AUFWAERMEN})`));
  } finally {
    await browser.close();
    await ui.close();
  }
}

async function programm() {
  if (!existsSync(programmPfad) || !process.env.DISPLAY) {
    console.log(`kellvio (WebKitGTK): übersprungen – ${existsSync(programmPfad) ? 'kein DISPLAY' : `${programmPfad} fehlt`}`);
    return;
  }
  const sitzung = await sitzungStarten();
  try {
    await sitzung.warten(() => sitzung.skript('return !!document.querySelector(".code-eingabe")'), { was: 'die Seite' });
    const ergebnis = await sitzung.skriptAsync(
      `const fertig = arguments[0]; (${messen})(${LAEUFE}, ${AUFWAERMEN}).then(fertig, (e) => fertig({fehler: String(e)}));`,
    );
    if (ergebnis.fehler) throw new Error(ergebnis.fehler);
    ausgeben('kellvio (WebKitGTK)', ergebnis);
  } finally {
    await sitzung.beenden();
  }
}

await chromium();
await programm();
