// Loaded as a classic script before anything else, so that a failure before the first render
// shows a readable line instead of an empty white window. It stays installed for the life of
// the document but never touches an application area that already has content.
(() => {
  'use strict';
  const zeigen = (meldung) => {
    const app = document.getElementById('app');
    if (!app || app.childNodes.length > 0) return;
    app.textContent = `Die App konnte nicht starten: ${meldung || 'Unbekannter Fehler'}`;
  };
  window.addEventListener('error', (ereignis) => {
    const ziel = ereignis.target;
    if (ziel && ziel.tagName === 'SCRIPT') {
      // A module (or one of its imports) that could not be loaded fires on the script element.
      zeigen(`Skript konnte nicht geladen werden: ${ziel.src}`);
      return;
    }
    if (ziel && ziel !== window) return;
    zeigen(ereignis.error?.message || ereignis.message);
  }, true);
  window.addEventListener('unhandledrejection', (ereignis) => {
    const grund = ereignis.reason;
    zeigen(grund?.message || (grund != null ? String(grund) : ''));
  });
})();
