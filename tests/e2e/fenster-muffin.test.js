// The ringing window under Cinnamon (muffin).
import { fensterSzenarien } from './hilfen/fensterszenarien.js';

fensterSzenarien('muffin');
