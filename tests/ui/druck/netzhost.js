// A stand-in for the host's network printing, in Node, for tests that run the
// real pipeline against sim/drucker: connect, ask the printer's state with
// DLE EOT 2 and 4, send the document, half-close, read what comes back.
// Loopback only – tests never reach any other address.

import net from 'node:net';

const ZEITLIMIT_ANTWORT_MS = 800;

function nurLoopback(host) {
  if (!/^127\.\d+\.\d+\.\d+$/.test(host) && host !== 'localhost') {
    throw new Error(`Testhost verbindet nur mit Loopback, nicht mit ${host}`);
  }
}

function verbinden(host, port) {
  nurLoopback(host);
  return new Promise((fertig, fehler) => {
    const socket = net.connect({ host, port });
    socket.once('connect', () => fertig(socket));
    socket.once('error', () => fehler(new Error(`Drucker ${host}:${port} nicht erreichbar – eingeschaltet und im Netzwerk?`)));
  });
}

function einByte(socket, anfrage) {
  return new Promise((fertig) => {
    const timer = setTimeout(() => { socket.off('data', lesen); fertig(null); }, ZEITLIMIT_ANTWORT_MS);
    function lesen(chunk) {
      clearTimeout(timer);
      socket.off('data', lesen);
      fertig(chunk.length === 1 ? chunk[0] : null);
    }
    socket.on('data', lesen);
    socket.write(Uint8Array.from(anfrage));
  });
}

async function statusProblem(socket) {
  const ursache = await einByte(socket, [0x10, 0x04, 0x02]);
  if (ursache !== null && (ursache & 0x93) === 0x12) {
    if (ursache & 0x04) return 'Drucker: Deckel offen.';
    if (ursache & 0x20) return 'Drucker: Papier ist leer.';
    if (ursache & 0x40) return 'Drucker meldet einen Fehler (z. B. Papierstau, Schneidmesser).';
  }
  const papier = await einByte(socket, [0x10, 0x04, 0x04]);
  return papier !== null && (papier & 0xf3) === 0x72 ? 'Drucker: Papier ist leer.' : null;
}

/** Answers for FalscheBruecke: drucken_netz and drucker_pruefen_netz over real sockets. */
export const netzBefehle = {
  async drucken_netz({ host, port, daten }) {
    const socket = await verbinden(host, port);
    socket.on('error', () => {});
    try {
      const problem = await statusProblem(socket);
      if (problem) throw new Error(problem);
      await new Promise((fertig) => socket.end(Buffer.from(daten, 'base64'), fertig));
      await new Promise((fertig) => socket.once('close', fertig));
      return null;
    } finally {
      socket.destroy();
    }
  },

  async drucker_pruefen_netz({ host, port }) {
    const socket = await verbinden(host, port);
    socket.on('error', () => {});
    try {
      const problem = await statusProblem(socket);
      if (problem) throw new Error(problem);
      return null;
    } finally {
      socket.destroy();
    }
  },
};
