// A console stand-in that keeps every line, so tests can check the exact diagnostic texts.

export class FalscheKonsole {
  constructor() {
    /** @type {{stufe: string, text: string, rest: unknown[]}[]} */
    this.zeilen = [];
    for (const stufe of ['info', 'warn', 'error', 'log', 'debug']) {
      this[stufe] = (text, ...rest) => this.zeilen.push({ stufe, text: String(text), rest });
    }
  }

  texte(stufe) {
    return this.zeilen.filter((z) => !stufe || z.stufe === stufe).map((z) => z.text);
  }

  leeren() {
    this.zeilen.length = 0;
  }
}
