// Words that name what the user finds on this PC's system: its volume control, its printer
// settings, its log-in. The Windows build keeps the station's own words; on Linux they name what
// a Linux desktop shows. The host says which platform it is (app_plattform); a browser without
// the host shows the Windows words.
import { stationsZustand } from './zustand.js';

const TEXTE = Object.freeze({
  windows: Object.freeze({
    systemLautstaerke: 'Windows-Lautstärke',
    lautstaerkeEinschalten: ' Bitte Windows-Lautstärke (unten rechts) einschalten.',
    systemTonAnheben: 'Bei Bestellung Windows-Ton einschalten (Stumm aufheben, mind. 60 %, danach zurück)',
    keinDrucker: 'Kein Drucker in Windows installiert. Bitte zuerst den Treiber des Herstellers installieren.',
    autostart: 'Mit Windows automatisch starten',
  }),
  linux: Object.freeze({
    systemLautstaerke: 'Systemlautstärke',
    lautstaerkeEinschalten: ' Bitte die Systemlautstärke (Lautsprecher-Symbol in der Leiste) einschalten.',
    systemTonAnheben: 'Bei Bestellung Systemton einschalten (Stumm aufheben, mind. 60 %, danach zurück)',
    keinDrucker: 'Kein Drucker in den Druckereinstellungen des Systems eingerichtet. Bitte dort zuerst den Drucker einrichten (mit dem Treiber des Herstellers).',
    autostart: 'Bei der Anmeldung automatisch starten',
  }),
});

/** @typedef {keyof typeof TEXTE.windows} Plattformtext */

/** @param {Plattformtext} name */
export function plattformText(name) {
  return (TEXTE[stationsZustand.plattform] ?? TEXTE.windows)[name];
}
