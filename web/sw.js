// The page's service worker: it keeps builds of the site's files (the page, the program, the
// manifest and the pictures) in caches of the browser's, so that the page starts with no
// network once it has been visited, and answers the page's requests from them.
//
// The build writes the lines below (cmake/web_site_worker.cmake): the project's version, the
// build's name (the version and a digest of the build's files) and each file with its SHA-256.
// A new build is a new worker, which the browser finds when it checks for one, at a visit with
// the network:
//   install   fetches every file past the browser's HTTP cache, checks each against its
//             SHA-256, and keeps them all, or none, in a cache named from the build and this
//             worker's scope; a file that differs (a host half-way through an upload) or that
//             does not come fails the install, and the browser tries again at a later visit.
//             Then it takes over at once: pages still open keep their own build (below);
//   activate  removes the caches of this scope but its own and the one before it, which the
//             pages of the build before may still be loading from. Other copies of the site on
//             the same host (another path, another scope) keep theirs.
//   fetch     a page opened (the folder, or its index.html, whatever its query) is this
//             build's, with the build's name written into the address of its script
//             (page.js?build=...); what such a page asks for carries that name, and comes from
//             that build's cache, so that no page ever gets files of two builds. What carries
//             no name (the browser's own requests of the manifest and the icons, a page the
//             network gave) comes from this build's.
// Requests for anything else (another folder, another host) go to the network as they are.
const site = undefined; // written by the build

const scope = self.registration.scope;
const cacheOf = (build) => `swarm ${build} ${scope}`;
const ofThisScope = (name) => name.startsWith('swarm ') && name.endsWith(` ${scope}`);
const entryMark = '<script type="module" src="page.js"></script>';

const hexOf = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');

// Every file, checked, before any of them is kept: a cache holds a whole build or nothing.
// A host that redirects index.html (to the folder, say) gives a response marked as
// redirected, which a page's navigation refuses: the cache keeps a plain copy.
async function keepBuild() {
  const fetched = await Promise.all(Object.entries(site.files).map(async ([name, digest]) => {
    const response = await fetch(new Request(name, { cache: 'no-cache' }));
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    const body = await response.arrayBuffer();
    const got = hexOf(await crypto.subtle.digest('SHA-256', body));
    if (got !== digest) throw new Error(`${name} is not this build's (SHA-256 ${got}, not ${digest})`);
    return [name, new Response(body, { headers: { 'Content-Type': response.headers.get('Content-Type') ?? '' } })];
  }));
  const cache = await caches.open(cacheOf(site.build));
  try {
    await Promise.all(fetched.map(([name, kept]) => cache.put(name, kept)));
  } catch (error) {
    await caches.delete(cacheOf(site.build));
    throw error;
  }
}

self.addEventListener('install', (event) => event.waitUntil(keepBuild().then(() => self.skipWaiting())));

// The caches are listed in the order they were made: the one before this build's is the last
// other one.
self.addEventListener('activate', (event) => event.waitUntil((async () => {
  const others = (await caches.keys()).filter((n) => ofThisScope(n) && n !== cacheOf(site.build));
  await Promise.all(others.slice(0, -1).map((n) => caches.delete(n)));
})()));

// The site's file a request is for, and the build it asks for: { name, build }, or undefined
// for a request that is not for one of the site's files. The folder itself, opened, is its
// page. A page opened is always this build's: a name in its address (a stray ?build=, a
// bookmark of an old one) is none the page asked for.
function fileOf(request) {
  if (request.method !== 'GET') return undefined;
  const url = new URL(request.url);
  const base = new URL(scope);
  if (url.origin !== base.origin || !url.pathname.startsWith(base.pathname)) return undefined;
  let name = url.pathname.slice(base.pathname.length);
  const opened = request.mode === 'navigate';
  if (name === '' && opened) name = 'index.html';
  if (!Object.hasOwn(site.files, name)) return undefined;
  return { name, build: (!opened && url.searchParams.get('build')) || site.build };
}

// This build's page with its name in it.
async function pageOf(kept) {
  const text = (await kept.text()).replace(entryMark, entryMark.replace('page.js', `page.js?build=${encodeURIComponent(site.build)}`));
  return new Response(text, { headers: { 'Content-Type': kept.headers.get('Content-Type') ?? 'text/html' } });
}

let refilling; // the cache of this build being filled again

self.addEventListener('fetch', (event) => {
  const file = fileOf(event.request);
  if (file === undefined) return;
  event.respondWith((async () => {
    const name = cacheOf(file.build);
    const kept = (await caches.has(name)) ? await (await caches.open(name)).match(file.name) : undefined;
    if (kept) return event.request.mode === 'navigate' ? pageOf(kept) : kept;
    if (file.build !== site.build) {
      // A page of a build whose cache is gone (two builds later): the network's file may be
      // another build's, which this page must not run with.
      return Response.error();
    }
    // The browser threw this build's cache away to free space: the network has the files
    // still, and the cache is filled again for the next visit.
    refilling ??= keepBuild().catch(() => {}).finally(() => { refilling = undefined; });
    event.waitUntil(refilling);
    return fetch(event.request);
  })());
});
