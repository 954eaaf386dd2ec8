// The least document the screens need to be built in node: elements that keep their tag,
// attributes, listeners and children, and move between parents as DOM nodes do. Enough to run
// the real renderer, read back the texts it put on screen and tell a kept element from a rebuilt
// one; layout, focus and selectors are not there (querySelector finds nothing).

class Knoten {
  constructor(tagName) {
    this.nodeType = 1;
    this.tagName = tagName.toUpperCase();
    this.attribute = new Map();
    this.kinder = [];
    this.parentNode = null;
    this.style = {};
    this.dataset = {};
    this.classList = {
      contains: (name) => this.#klassen().includes(name),
      toggle: (name, an = !this.classList.contains(name)) => {
        const andere = this.#klassen().filter((k) => k !== name);
        this.setAttribute('class', (an ? [...andere, name] : andere).join(' '));
        return an;
      },
    };
  }

  #klassen() {
    return (this.attribute.get('class') ?? '').split(' ').filter(Boolean);
  }

  setAttribute(name, wert) {
    this.attribute.set(name, String(wert));
  }

  getAttribute(name) {
    return this.attribute.get(name) ?? null;
  }

  addEventListener() {}

  get childNodes() {
    return this.kinder;
  }

  get firstChild() {
    return this.kinder[0] ?? null;
  }

  get nextSibling() {
    const geschwister = this.parentNode?.kinder ?? [];
    return geschwister[geschwister.indexOf(this) + 1] ?? null;
  }

  #aufnehmen(kind) {
    if (typeof kind === 'string') return kind;
    kind.parentNode?.removeChild(kind);
    kind.parentNode = this;
    return kind;
  }

  append(...kinder) {
    for (const kind of kinder) this.kinder.push(this.#aufnehmen(kind));
  }

  insertBefore(kind, vor) {
    this.#aufnehmen(kind);
    const stelle = vor == null ? -1 : this.kinder.indexOf(vor);
    if (stelle < 0) this.kinder.push(kind);
    else this.kinder.splice(stelle, 0, kind);
    return kind;
  }

  removeChild(kind) {
    this.kinder.splice(this.kinder.indexOf(kind), 1);
    if (typeof kind !== 'string') kind.parentNode = null;
    return kind;
  }

  replaceChildren(...kinder) {
    for (const kind of [...this.kinder]) this.removeChild(kind);
    this.append(...kinder);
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

  isEqualNode(anderer) {
    if (!(anderer instanceof Knoten) || anderer.tagName !== this.tagName) return false;
    if (anderer.attribute.size !== this.attribute.size) return false;
    for (const [name, wert] of this.attribute) if (anderer.attribute.get(name) !== wert) return false;
    if (JSON.stringify(anderer.style) !== JSON.stringify(this.style)) return false;
    return anderer.kinder.length === this.kinder.length &&
      this.kinder.every((kind, i) => (typeof kind === 'string' ? kind === anderer.kinder[i] : kind.isEqualNode(anderer.kinder[i])));
  }

  get textContent() {
    return this.kinder.map((k) => (typeof k === 'string' ? k : k.textContent)).join('');
  }

  /** Every element below and including this one. */
  *alle() {
    yield this;
    for (const k of this.kinder) if (typeof k !== 'string') yield* k.alle();
  }

  /** The elements below and including this one that carry the class. */
  mitKlasse(name) {
    return [...this.alle()].filter((k) => k.classList.contains(name));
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
