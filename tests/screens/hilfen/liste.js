// Runs inside the page (Chromium through playwright, the program through WebDriver), so it is
// self-contained. Cards coming into view get their real height a frame or more later, and the
// list's height moves with them: this waits, frame pair by frame pair, until five in a row leave
// the list as it was, scrolling it to its end each time when asked. Resolves with the final
// scroll position, or null when the list never settled.
export async function listeBeruhigen(liste, ansEnde) {
  const zweiBilder = () => new Promise((weiter) => requestAnimationFrame(() => requestAnimationFrame(weiter)));
  let ruhig = 0;
  let zuletzt = null;
  for (let i = 0; i < 300 && ruhig < 5; i++) {
    if (ansEnde) liste.scrollTop = liste.scrollHeight;
    await zweiBilder();
    const stand = `${liste.scrollHeight}/${liste.scrollTop}`;
    const amEnde = !ansEnde || liste.scrollHeight - liste.clientHeight - liste.scrollTop < 1;
    ruhig = stand === zuletzt && amEnde ? ruhig + 1 : 0;
    zuletzt = stand;
  }
  return ruhig >= 5 ? liste.scrollTop : null;
}
