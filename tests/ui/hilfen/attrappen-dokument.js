// The least document the screens need to be built in node: elements that keep their tag,
// attributes, listeners and children. Enough to run the real renderer and read back the texts
// it put on screen; layout, focus and selectors are not there (querySelector finds nothing).

class Knoten {
  constructor(tagName) {
    this.nodeType = 1;
    this.tagName = tagName.toUpperCase();
    this.attribute = new Map();
    this.kinder = [];
    this.style = {};
    this.dataset = {};
  }

  setAttribute(name, wert) {
    this.attribute.set(name, String(wert));
  }

  addEventListener() {}

  append(...kinder) {
    this.kinder.push(...kinder);
  }

  replaceChildren(...kinder) {
    this.kinder = kinder;
  }

  replaceWith() {}

  querySelector() {
    return null;
  }

  querySelectorAll() {
    return [];
  }

  contains() {
    return false;
  }

  get textContent() {
    return this.kinder.map((k) => (typeof k === 'string' ? k : k.textContent)).join('');
  }

  /** Every element below and including this one. */
  *alle() {
    yield this;
    for (const k of this.kinder) if (typeof k !== 'string') yield* k.alle();
  }
}

export function attrappenDokument() {
  const app = new Knoten('div');
  return {
    app,
    body: new Knoten('body'),
    activeElement: null,
    location: { search: '' },
    createElement: (tag) => new Knoten(tag),
    getElementById: (id) => (id === 'app' ? app : null),
  };
}
