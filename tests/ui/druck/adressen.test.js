import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  hostGueltig, netzAdresse, netzAdresseLesen, windowsAdresse, windowsNameLesen,
} from '../../../ui/druck/adressen.js';

test('netzAdresseLesen accepts only tcp:{host}:{port} with a plain host and a port from 1 to 65535', () => {
  const faelle = [
    ['tcp:192.168.178.50:9100', { host: '192.168.178.50', port: 9100 }],
    ['tcp:drucker-theke.local:9100', { host: 'drucker-theke.local', port: 9100 }],
    ['tcp:a:1', { host: 'a', port: 1 }],
    ['tcp:h:65535', { host: 'h', port: 65535 }],
    ['tcp:h:00080', { host: 'h', port: 80 }],
    [`tcp:${'a'.repeat(63)}:9100`, { host: 'a'.repeat(63), port: 9100 }],
    ['tcp:192.168.178.50:65536', null],
    ['tcp:192.168.178.50:0', null],
    ['tcp:drucker.local:0', null],
    ['tcp:drucker_1:9100', null],
    ['tcp:[::1]:9100', null],
    ['tcp:[fe80::1]:9100', null],
    [`tcp:${'a'.repeat(64)}:9100`, null],
    ['tcp::9100', null],
    ['tcp:host:', null],
    ['tcp:host:123456', null],
    ['tcp:host:9100\n', null],
    ['tcp:host:9100 ', null],
    ['tcp:host:+91', null],
    ['TCP:host:9100', null],
    ['tcp:host', null],
    ['win:Bondrucker', null],
    [undefined, null],
    [42, null],
  ];
  for (const [adresse, erwartet] of faelle) assert.deepEqual(netzAdresseLesen(adresse), erwartet, String(adresse));
});

test('network and Windows addresses are built and read back', () => {
  assert.equal(netzAdresse('drucker.local', 9100), 'tcp:drucker.local:9100');
  assert.deepEqual(netzAdresseLesen(netzAdresse('10.0.0.7', 9101)), { host: '10.0.0.7', port: 9101 });
  assert.equal(windowsAdresse('EPSON TM-T20III'), 'win:EPSON TM-T20III');
  assert.equal(windowsNameLesen('win:EPSON TM-T20III'), 'EPSON TM-T20III');
  assert.equal(windowsNameLesen('win:'), '');
  assert.equal(windowsNameLesen('tcp:h:1'), null);
  assert.equal(windowsNameLesen(null), null);
  assert.equal(windowsNameLesen(undefined), null);
});

test('hostGueltig takes dotted IPv4 with groups up to 255 and well-formed host names', () => {
  const faelle = [
    ['192.168.178.50', true],
    ['255.255.255.255', true],
    ['300.1.1.1', false],
    ['1.2.3', true], // read as a host name
    ['drucker.local', true],
    ['drucker-theke', true],
    ['-drucker', false],
    ['drucker-', false],
    ['drucker..local', false],
    ['.drucker', false],
    ['drucker_1', false],
    ['', false],
    ['a'.repeat(63), true],
    ['a'.repeat(64), false],
    [`${'a'.repeat(31)}.${'b'.repeat(32)}`, false], // 64 characters in total
    ['::1', false],
    [' drucker', false],
    [null, false],
  ];
  for (const [text, gueltig] of faelle) assert.equal(hostGueltig(text), gueltig, String(text));
});
