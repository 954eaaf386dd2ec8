// Entry point of the Web UI document. The modules that build on the station core fill their
// seams in station/haken.js when they load, so they are all imported here before start-up;
// leaving one out stops the start with a message that names the missing seams.

import { stationStarten } from './station/start.js';
import './bon/thekenbon.js';
import './druck/warteschlange.js';
import './druck/pruefung.js';
import './alarm/alarmsteuerung.js';
import './alarm/erinnerung.js';
import './aktionen/aktionen.js';
import './kasse/index.js';
import './ansicht/index.js';
import './aktualisierung/index.js';

stationStarten();
