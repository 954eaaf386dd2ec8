// The ringing window under openbox (the test environment's own).
import { fensterSzenarien } from './hilfen/fensterszenarien.js';

fensterSzenarien('openbox');
