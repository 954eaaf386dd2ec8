// The ringing window under GNOME on Wayland (mutter headless, the program on its Xwayland).
import { fensterSzenarien } from './hilfen/fensterszenarien.js';

fensterSzenarien('gnome-wayland');
