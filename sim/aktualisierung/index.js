// The maker's update server on loopback over HTTPS: a manifest at /linux-app/latest.json and one
// signed artefact, with a throwaway certificate made when it starts. Faults can be switched on
// while it runs, so one test can walk through every way an update goes wrong.

import https from 'node:https';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

const ausfuehren = promisify(execFile);
const LOOPBACK = '127.0.0.1';
export const MANIFEST_PFAD = '/linux-app/latest.json';

/** The switchable faults; null serves a sound update. */
export const FEHLER = Object.freeze([
  'signatur', // the file's signature does not match its bytes
  'schluesselkennung', // signed under another key id
  'abgeschnitten', // the download ends half-way (the announced length is the full one)
  'plattform', // the manifest has no entry for the platform
  'nicht-gefunden', // the artefact answers 404
  'version', // the manifest offers `versionStattdessen` (lower or equal)
  'haengt', // the server accepts connections and never answers
  'endlos', // the download streams without end (no announced length)
  'tropft', // the download drips 1 KiB a second, just above a client's low-speed limit of 512 B/s
]);

const TROPFEN = 1024;

/** A self-signed certificate for 127.0.0.1, made by openssl into a fresh temp folder. */
async function zertifikatMachen() {
  const ordner = await mkdtemp(path.join(os.tmpdir(), 'kellvio-aktualisierung-'));
  const schluessel = path.join(ordner, 'schluessel.pem');
  const zertifikat = path.join(ordner, 'zertifikat.pem');
  await ausfuehren('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj',
    '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', schluessel, '-out', zertifikat]);
  return { ordner, schluessel: await readFile(schluessel), zertifikat: await readFile(zertifikat),
    zertifikatPfad: zertifikat };
}

/** Flips one bit in the binary part of a minisign signature's second line, at byte `stelle`. */
function signaturVerfaelscht(text, stelle) {
  const zeilen = text.split('\n');
  const bytes = Buffer.from(zeilen[1], 'base64');
  bytes[stelle] ^= 0x01;
  zeilen[1] = bytes.toString('base64');
  return zeilen.join('\n');
}

/**
 * @param {{artefakt: Buffer, signatur: string, version: string, plattform?: string, notizen?: string}} angebot
 *   signatur: the minisign signature file's text for the artefact
 */
export async function aktualisierungsServerStarten(angebot) {
  const server = new AktualisierungsServer(angebot, await zertifikatMachen());
  await server.lauschen();
  return server;
}

class AktualisierungsServer {
  constructor(angebot, zertifikat) {
    this.angebot = { plattform: 'linux-x86_64', notizen: 'Fehlerbehebungen', ...angebot };
    this.zert = zertifikat;
    /** @type {string|null} one of FEHLER */
    this.fehler = null;
    this.versionStattdessen = null;
    /** Requests by path, in order. */
    this.anfragen = [];
    this.offen = new Set();
  }

  /** The CA file a client must trust (the certificate itself). */
  get zertifikatPfad() {
    return this.zert.zertifikatPfad;
  }

  get manifestAdresse() {
    return `https://${LOOPBACK}:${this.port}${MANIFEST_PFAD}`;
  }

  /** @param {string|null} fehler  @param {{version?: string}} [mehr] */
  fehlerSetzen(fehler, mehr = {}) {
    if (fehler !== null && !FEHLER.includes(fehler)) throw new Error(`Unbekannter Fehler: ${fehler}`);
    this.fehler = fehler;
    this.versionStattdessen = mehr.version ?? null;
  }

  lauschen() {
    this.https = https.createServer({ key: this.zert.schluessel, cert: this.zert.zertifikat },
      (anfrage, antwort) => this.#beantworten(anfrage, antwort));
    this.https.on('connection', (sockel) => {
      this.offen.add(sockel);
      sockel.once('close', () => this.offen.delete(sockel));
    });
    // A hanging server takes the connection and never completes the TLS handshake.
    this.https.prependListener('connection', (sockel) => {
      if (this.fehler === 'haengt') sockel.pause();
    });
    return new Promise((resolve) => this.https.listen(0, LOOPBACK, () => {
      this.port = this.https.address().port;
      resolve();
    }));
  }

  #manifest() {
    const a = this.angebot;
    let signatur = a.signatur;
    if (this.fehler === 'signatur') signatur = signaturVerfaelscht(signatur, 20);
    if (this.fehler === 'schluesselkennung') signatur = signaturVerfaelscht(signatur, 3);
    const plattformen = this.fehler === 'plattform' ? { 'windows-x86_64': {} } : {
      [a.plattform]: {
        url: `https://${LOOPBACK}:${this.port}/linux-app/kellvio-${a.version}`,
        signature: Buffer.from(signatur).toString('base64'),
      },
    };
    return { version: this.fehler === 'version' ? this.versionStattdessen : a.version, notes: a.notizen,
      pub_date: new Date().toISOString(), platforms: plattformen };
  }

  #beantworten(anfrage, antwort) {
    this.anfragen.push(anfrage.url);
    if (this.fehler === 'haengt') return;  // a connection made before the fault gets no answer either
    if (anfrage.url === MANIFEST_PFAD) {
      antwort.writeHead(200, { 'content-type': 'application/json' });
      antwort.end(JSON.stringify(this.#manifest()));
      return;
    }
    if (anfrage.url !== `/linux-app/kellvio-${this.angebot.version}` || this.fehler === 'nicht-gefunden') {
      antwort.writeHead(404).end();
      return;
    }
    const bytes = this.angebot.artefakt;
    if (this.fehler === 'endlos') {
      antwort.writeHead(200, { 'content-type': 'application/octet-stream' });
      const brocken = Buffer.alloc(1 << 20, 0x6b);
      const weiter = () => {
        while (!antwort.destroyed && antwort.write(brocken));
      };
      antwort.on('drain', weiter);
      weiter();
      return;
    }
    if (this.fehler === 'tropft') {
      antwort.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': bytes.length });
      let stelle = 0;
      const tropfen = setInterval(() => {
        if (antwort.destroyed || stelle >= bytes.length) return clearInterval(tropfen);
        antwort.write(bytes.subarray(stelle, stelle += TROPFEN));
      }, 1000);
      antwort.once('close', () => clearInterval(tropfen));
      return;
    }
    antwort.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': bytes.length });
    if (this.fehler === 'abgeschnitten') {
      antwort.write(bytes.subarray(0, bytes.length >> 1), () => antwort.socket?.destroy());
      return;
    }
    antwort.end(bytes);
  }

  async beenden() {
    for (const sockel of this.offen) sockel.destroy();
    await new Promise((resolve) => this.https.close(resolve));
    await rm(this.zert.ordner, { recursive: true, force: true });
  }
}
