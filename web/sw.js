// The page's service worker: it keeps one build of the site's files (the page, the program,
// the manifest and the pictures) in a cache of the browser's, so that the page starts with no
// network once it has been visited, and answers the page's requests from there.
//
// The build writes the line below (cmake/web_site_worker.cmake): the project's version, the
// build's name, made from its files' content, and each file with its SHA-256. A new build is
// a new worker, which the browser finds when it checks for one, at a visit with the network:
//   install   fetches every file past the browser's HTTP cache, checks each against its
//             SHA-256, and keeps them all in a cache named from the build and this worker's
//             scope; a file that differs (a host half-way through an upload) or that does not
//             come fails the install, and the browser tries again at a later visit;
//   waiting   the new worker then waits while a page of the old one is open, so that no page
//             ever gets files of two builds. The next page to start, finding it waiting,
//             posts 'take over' before it loads anything, then reloads itself once this
//             worker is the one answering (web/index.html);
//   activate  removes the caches of the other builds of this scope. Other copies of the site on
//             the same host (another path, another scope) keep theirs.
// Requests for anything else (another folder, another host) go to the network as they are.
const site = undefined; // written by the build

const prefix = 'swarm ';
const cacheName = `${prefix}${site.version} ${site.build} ${self.registration.scope}`;
const ofThisScope = (name) => name.startsWith(prefix) && name.endsWith(` ${self.registration.scope}`);

const hexOf = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');

// A response the cache can give a navigation too: a host that redirects index.html (to the
// folder, say) gives one marked as redirected, which a page's navigation refuses.
async function keepable(response) {
  const body = await response.arrayBuffer();
  const kept = new Response(body, {
    status: response.status,
    statusText: response.statusText,
    headers: response.headers,
  });
  return { body, kept };
}

// Every file, checked, before any of them is kept: a cache holds a whole build or nothing.
async function keepBuild() {
  const fetched = await Promise.all(Object.entries(site.files).map(async ([name, digest]) => {
    const response = await fetch(new Request(name, { cache: 'no-cache' }));
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    const { body, kept } = await keepable(response);
    const got = hexOf(await crypto.subtle.digest('SHA-256', body));
    if (got !== digest) throw new Error(`${name} is not this build's (SHA-256 ${got}, not ${digest})`);
    return [name, kept];
  }));
  const cache = await caches.open(cacheName);
  try {
    await Promise.all(fetched.map(([name, kept]) => cache.put(name, kept)));
  } catch (error) {
    await caches.delete(cacheName);
    throw error;
  }
}

self.addEventListener('install', (event) => event.waitUntil(keepBuild()));

self.addEventListener('activate', (event) => event.waitUntil((async () => {
  const names = await caches.keys();
  await Promise.all(names.filter((n) => ofThisScope(n) && n !== cacheName).map((n) => caches.delete(n)));
})()));

self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// The name of the site's file a request is for, or undefined: the folder itself, opened,
// is its page.
function fileOf(request) {
  if (request.method !== 'GET') return undefined;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return undefined;
  const name = url.pathname.slice(scope.pathname.length);
  if (name === '' && request.mode === 'navigate') return 'index.html';
  return Object.hasOwn(site.files, name) ? name : undefined;
}

self.addEventListener('fetch', (event) => {
  const name = fileOf(event.request);
  if (name === undefined) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    // The browser may have thrown the cache away to free space: the network has it still.
    return (await cache.match(name)) ?? fetch(event.request);
  })());
});
