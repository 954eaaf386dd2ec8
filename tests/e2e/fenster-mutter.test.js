// The ringing window under GNOME on Xorg (mutter).
import { fensterSzenarien } from './hilfen/fensterszenarien.js';

fensterSzenarien('mutter');
