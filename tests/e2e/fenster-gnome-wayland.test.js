// The ringing window under GNOME on Wayland (mutter headless, the program on its Xwayland). Only
// with KELLVIO_FENSTER_WAYLAND=1: there Xwayland now and then aborts under the test (a core from
// /usr/bin/Xwayland) and the window stays minimised in that run, a fault still to be found.
import { test } from 'node:test';
import { fensterSzenarien } from './hilfen/fensterszenarien.js';

if (process.env.KELLVIO_FENSTER_WAYLAND === '1') fensterSzenarien('gnome-wayland');
else test.skip('GNOME auf Wayland nur mit KELLVIO_FENSTER_WAYLAND=1');
