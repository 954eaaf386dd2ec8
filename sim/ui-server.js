// Serves ui/ over loopback HTTP for a browser (browser-only mode): ES modules do not load from
// file:// pages. A module for the screen tests and benchmarks, and a program for scripts/demo:
//
//   node sim/ui-server.js [--port N]
//
// First line on stdout: "Web-UI bereit: http://127.0.0.1:{port}".
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

export const UI_ORDNER = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../ui');

const TYPEN = Object.freeze({
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
});

async function beantworten(anfrage, antwort) {
  const pfad = decodeURIComponent(new URL(anfrage.url, 'http://x').pathname);
  const datei = path.join(UI_ORDNER, pfad === '/' ? 'index.html' : pfad);
  if (!datei.startsWith(UI_ORDNER + path.sep) || anfrage.method !== 'GET') {
    antwort.writeHead(404).end();
    return;
  }
  try {
    const inhalt = await readFile(datei);
    antwort.writeHead(200, {
      'content-type': TYPEN[path.extname(datei)] ?? 'application/octet-stream',
      'cache-control': 'no-store',
    });
    antwort.end(inhalt);
  } catch {
    antwort.writeHead(404).end();
  }
}

/** @returns {Promise<{url: string, port: number, close: () => Promise<void>}>} */
export function uiServerStarten({ port = 0 } = {}) {
  const server = http.createServer((anfrage, antwort) => {
    beantworten(anfrage, antwort).catch(() => antwort.destroy());
  });
  return new Promise((fertig, fehler) => {
    server.once('error', fehler);
    server.listen(port, '127.0.0.1', () => {
      const { port: p } = server.address();
      fertig({
        port: p,
        url: `http://127.0.0.1:${p}`,
        close: () => new Promise((zu) => {
          server.closeAllConnections();
          server.close(() => zu());
        }),
      });
    });
  });
}

async function main() {
  const { values } = parseArgs({ options: { port: { type: 'string', default: '0' } } });
  const port = Number(values.port);
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`Ungültiger Port: ${values.port}`);
  const server = await uiServerStarten({ port });
  console.log(`Web-UI bereit: ${server.url}`);
  const beenden = () => server.close().then(() => process.exit(0));
  process.on('SIGTERM', beenden);
  process.on('SIGINT', beenden);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  main().catch((fehler) => {
    console.error(fehler.message);
    process.exit(1);
  });
}
