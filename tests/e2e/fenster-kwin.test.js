// The ringing window under KDE (kwin).
import { fensterSzenarien } from './hilfen/fensterszenarien.js';

fensterSzenarien('kwin');
