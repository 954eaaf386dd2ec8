// The elements of the last render, kept for the next one while what they were built from stays
// the same. A render then touches only what changed: the browser restyles, lays out and paints
// just those elements (on a slow PC the bulk of a render), a kept card keeps the height the
// browser measured for it, and a kept scroll container its position. Nothing here is state of
// the screens: every entry is derived from `stationsZustand`, can go at any time, and a render
// that finds none builds everything afresh.

// The text of each object compared so far. Orders and the other objects compared here are
// replaced, never changed, once they are in `stationsZustand`, so a text stays valid.
const texte = new WeakMap();

function alsText(objekt) {
  let text = texte.get(objekt);
  if (text === undefined) {
    try {
      text = JSON.stringify(objekt);
    } catch {
      // Too deep to write out: it counts as changed every time, which only costs a rebuild.
      return Symbol('unvergleichbar');
    }
    texte.set(objekt, text);
  }
  return text;
}

// Equal inputs: the same value, or objects with the same content (the Service sends an order
// again after every reconnect; an unchanged one keeps its card).
function gleicheEingabe(a, b) {
  if (Object.is(a, b)) return true;
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') return false;
  return alsText(a) === alsText(b);
}

function gleicheEingaben(alt, neu) {
  return alt.length === neu.length && alt.every((wert, i) => gleicheEingabe(wert, neu[i]));
}

/**
 * Gives `eltern` exactly `kinder`, in this order, moving as little as it can: children that stay
 * are not touched, so they keep their size, scroll position and focus.
 * @param {Element} eltern @param {Element[]} kinder
 */
export function kinderAbgleichen(eltern, kinder) {
  const bleiben = new Set(kinder);
  for (const kind of [...eltern.childNodes]) if (!bleiben.has(kind)) eltern.removeChild(kind);
  let stelle = eltern.firstChild;
  for (const kind of kinder) {
    if (kind === stelle) stelle = stelle.nextSibling;
    else eltern.insertBefore(kind, stelle);
  }
}

/**
 * The kept elements of one application area. A render begins a pass, asks for each element by a
 * key, and commits: only then does it change the page, so a render that fails half-way leaves
 * the last good view standing. Entries no key asked for in a committed pass are dropped.
 */
export class Vorrat {
  #eintraege = new Map();
  #gefragt = new Set();
  #schritte = [];

  /** Starts a render; steps of an earlier pass that never committed are forgotten. */
  beginnen() {
    this.#gefragt = new Set();
    this.#schritte = [];
  }

  /** The element the last pass gave for `schluessel`, or undefined. */
  vorher(schluessel) {
    return this.#eintraege.get(schluessel)?.element;
  }

  /**
   * The element kept for `schluessel` when every input in `eingaben` is unchanged, else a new one
   * from `bauen`. The inputs must name everything the element shows and everything its listeners
   * act on.
   * @param {unknown} schluessel @param {unknown[]} eingaben @param {() => Element} bauen
   */
  nachEingaben(schluessel, eingaben, bauen) {
    this.#gefragt.add(schluessel);
    const alt = this.#eintraege.get(schluessel);
    if (alt?.eingaben && gleicheEingaben(alt.eingaben, eingaben)) return alt.element;
    const element = bauen();
    this.#eintraege.set(schluessel, { eingaben, element });
    return element;
  }

  /**
   * The element kept for `schluessel` when the freshly built `neu` equals it (tags, attributes,
   * texts), else `neu`. For small parts whose listeners act only on what they show or on the
   * state at the time of the click.
   * @param {unknown} schluessel @param {Element} neu
   */
  gleichesBehalten(schluessel, neu) {
    this.#gefragt.add(schluessel);
    const alt = this.#eintraege.get(schluessel)?.element;
    if (alt && alt.isEqualNode(neu)) return alt;
    this.#eintraege.set(schluessel, { eingaben: null, element: neu });
    return neu;
  }

  /**
   * A container kept for as long as it is asked for, whose children become `kinder` at commit.
   * @param {unknown} schluessel @param {() => Element} bauen @param {Element[]} kinder
   */
  behaelter(schluessel, bauen, kinder) {
    const element = this.nachEingaben(schluessel, [], bauen);
    this.danach(() => kinderAbgleichen(element, kinder));
    return element;
  }

  /** A change to the page for the commit, in the order asked. */
  danach(schritt) {
    this.#schritte.push(schritt);
  }

  /** Makes the page changes of this pass and drops what it did not ask for. */
  abschliessen() {
    for (const schritt of this.#schritte) schritt();
    this.#schritte = [];
    for (const schluessel of this.#eintraege.keys()) if (!this.#gefragt.has(schluessel)) this.#eintraege.delete(schluessel);
  }
}
