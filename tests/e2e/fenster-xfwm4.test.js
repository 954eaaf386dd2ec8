// The ringing window under Xfce (xfwm4).
import { fensterSzenarien } from './hilfen/fensterszenarien.js';

fensterSzenarien('xfwm4');
