// Offline: the site's service worker (sw.js) keeps the site's files, a build at a time, and
// answers the page's requests from them. It is registered once the program has started (or
// failed to), when the browser already holds what the page downloaded. A page the worker gave
// out carries its build's name in the address of its script (page.js?build=...), and asks for
// every other file under it, so that it gets that build's files to the end, whichever build
// the worker has moved on to meanwhile. An origin that is not secure (plain http to another
// machine) has no service workers: the page runs, online only.
const workers = navigator.serviceWorker;
let registering = false;

/// Has the browser keep the site for offline use, once.
export function keep() {
  if (!workers || registering) return;
  registering = true;
  workers.register('sw.js').catch((error) => console.warn(`swarm: not kept for offline use: ${error}`));
}
