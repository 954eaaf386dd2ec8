// The window on a desktop without a tray host (GNOME without the AppIndicator extension).
import { ohneTrayhostSzenario } from './hilfen/fensterszenarien.js';

ohneTrayhostSzenario();
