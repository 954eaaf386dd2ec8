// Entry point of the Web UI document. Modules that build on the station core (receipts, print
// queue, alarm, register link, screens) are imported here before start-up, so that they have
// filled their seams in station/haken.js by the time stationStarten runs.

import { stationStarten } from './station/start.js';
import './druck/index.js';
import './station/alarmsteuerung.js';
import './station/erinnerung.js';
import './station/aktionen.js';
import './ansicht/index.js';
import './aktualisierung/index.js';

stationStarten();
