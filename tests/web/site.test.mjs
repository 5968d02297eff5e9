// The site's folder as a host serves it and a browser keeps it, in headless Chromium: served
// from a sub-path, installable, started with no network once visited, and replaced whole by
// the next build. Needs the web build's site (build-web/site/). Run: npm run test:site.
//
// Each test serves its folders as a plain static host does, at paths of its own, with the
// header GitHub Pages sends (the browser may keep each file for ten minutes), on a port and so
// an origin of its own: no test sees another's service worker or caches.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import {
  canvasPicture, launch, movePointer, openPage, readPng, serve, statusText, waitForState, waitUntil,
} from './harness.mjs';
import { bodiesShown, readOverlay } from './overlay.mjs';
import { folder, inRange, ringSettles } from './swarm_page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const checkout = join(here, '..', '..');
const host = { cacheControl: 'max-age=600' };
const subPath = '/any/path/';

// The page's own scripts: the JavaScript of the site's folder but the program's and the
// worker's.
const pageScripts = () => readdirSync(folder).filter((n) => n.endsWith('.js') && n !== 'swarm.js' && n !== 'sw.js');

// What the worker keeps of the build, as the lines the build wrote say: { version, build,
// files }.
const siteOf = (dir) => {
  const site = /^const site = (\{[\s\S]*?\n\});$/m.exec(readFileSync(join(dir, 'sw.js'), 'utf8'));
  assert.ok(site, `${dir}/sw.js names no build`);
  return JSON.parse(site[1]);
};

// The page running, its overlay read: the number of bodies it shows.
async function bodiesOnScreen(page) {
  await waitForState(page, 'running').catch(async (error) => {
    const said = await statusText(page).catch(() => 'no status line: not the page');
    throw new Error(`the toy did not start (${said}): ${error.message}`);
  });
  return waitUntil(async () => bodiesShown(readOverlay((await canvasPicture(page)).picture)));
}

// The service worker of the page's scope, once it is the active one.
async function workerReady(page) {
  const active = await page.waitForFunction(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration?.active?.state === 'activated' &&
           { scope: registration.scope, script: registration.active.scriptURL };
  }, { polling: 100, timeout: 20_000 }).catch(() => undefined);
  assert.ok(active, 'no service worker became the page\'s');
  return active.jsonValue();
}

// A visit to the folder served at the sub-path: the page running and its worker the active
// one; then check({ page, log, server, offline }), where offline() takes the host away. No
// uncaught error on the page, and the server closed whatever happens.
async function afterAVisit(check) {
  const server = await serve({ [subPath]: folder }, host);
  let closed = false;
  const offline = () => {
    closed = true;
    return server.close();
  };
  try {
    const { page, log } = await openPage(browser, server.url);
    await waitForState(page, 'running');
    await workerReady(page);
    await check({ page, log, server, offline });
    assert.deepEqual(log.errors, []);
    await page.close();
  } finally {
    if (!closed) await server.close();
  }
}

let browser;
let scratch;
before(async () => {
  browser = await launch();
  scratch = mkdtempSync(join(tmpdir(), 'swarm-site-'));
});
after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

describe('the site', () => {
  test('served from a sub-path it starts the toy, asks only for its own files there, and holds only them', async () => {
    const names = readdirSync(folder).sort();
    assert.deepEqual(names, ['LICENSE.txt', 'controls.js', 'favicon.ico', 'index.html', 'layout.js',
                             'manifest.webmanifest', 'offline.js', 'page.js', 'program.js',
                             'screenshot-narrow.png', 'screenshot.png', 'status.js', 'sw.js',
                             'swarm-192.png', 'swarm-512.png', 'swarm-maskable-192.png',
                             'swarm-maskable-512.png', 'swarm.js', 'swarm.wasm']);
    assert.deepEqual(Object.keys(siteOf(folder).files).sort(), names.filter((n) => n !== 'sw.js'),
                     'the worker does not keep every file of the folder');
    // Addresses written in the page and the manifest: none starts at a host's root or names
    // a host.
    const page = readFileSync(join(folder, 'index.html'), 'utf8');
    const manifest = JSON.parse(readFileSync(join(folder, 'manifest.webmanifest'), 'utf8'));
    const written = [
      ...[...page.matchAll(/\b(?:src|href|content)="([^"\s]*[./][^"\s]*)"/g)].map((m) => m[1]),
      manifest.start_url, manifest.scope, manifest.id, ...manifest.icons.map((i) => i.src),
      ...manifest.screenshots.map((i) => i.src),
    ];
    assert.ok(written.includes('manifest.webmanifest') && written.includes('screenshot.png'), written.join(' '));
    assert.deepEqual(written.filter((a) => /^(\/|[a-z][a-z0-9+.-]*:(?!,$))/i.test(a)), [], 'absolute addresses');

    const server = await serve({ [subPath]: folder }, host);
    try {
      const opened = await openPage(browser, server.url);
      assert.equal(await bodiesOnScreen(opened.page), 200);
      assert.deepEqual(await workerReady(opened.page),
                       { scope: server.url, script: `${server.url}sw.js` });
      const elsewhere = [...server.requests, ...opened.log.requests]
        .filter((r) => !r.startsWith(subPath) && !r.startsWith(server.url) && !r.startsWith('data:'));
      assert.deepEqual(elsewhere, [], 'requests outside the folder');
      for (const name of ['swarm.js', 'swarm.wasm', 'sw.js']) {
        assert.ok(server.requests.includes(subPath + name), `${name} was never asked for`);
      }
      assert.deepEqual(opened.log.errors, []);
      await opened.page.close();
    } finally {
      await server.close();
    }
  });

  // Plain http to another machine, an origin that is not secure: no service workers there,
  // and the page runs without one, online.
  test('over plain http from another machine it starts the toy, with no worker and no error', async () => {
    const server = await serve({ [subPath]: folder }, host);
    const elsewhere = await launch(['--host-resolver-rules=MAP swarm.example 127.0.0.1']);
    try {
      const { page, log } = await openPage(elsewhere, server.url.replace('127.0.0.1', 'swarm.example'));
      assert.equal(await bodiesOnScreen(page), 200);
      assert.deepEqual(await page.evaluate(() => [window.isSecureContext, 'serviceWorker' in navigator]), [false, false]);
      assert.deepEqual(log.errors, []);
    } finally {
      await elsewhere.close();
      await server.close();
    }
  });

  // What a chat shows of a link (Open Graph), what a search shows (the description), and the
  // tab's icon: all the page's own, and the picture the README's still, at the size it says.
  test('a link to it has a title, a description, a preview picture and an icon', async () => {
    const page = readFileSync(join(folder, 'index.html'), 'utf8');
    const meta = (key) => new RegExp(`<meta (?:name|property)="${key}" content="([^"]*)"`).exec(page)?.[1];
    assert.equal(/<title>([^<]*)<\/title>/.exec(page)?.[1], 'swarm');
    assert.equal(meta('og:title'), 'swarm');
    const description = meta('description');
    assert.ok(description?.length > 40, `description: ${description}`);
    assert.equal(meta('og:description'), description);
    assert.equal(meta('og:type'), 'website');
    const image = meta('og:image');
    assert.deepEqual(readFileSync(join(folder, image)), readFileSync(join(checkout, 'docs', 'screenshot.png')),
                     `${image} is not the README's still`);
    const png = readPng(readFileSync(join(folder, image)));
    assert.deepEqual([meta('og:image:width'), meta('og:image:height')], [String(png.width), String(png.height)]);
    assert.equal(meta('og:image:type'), 'image/png');
    assert.ok(meta('og:image:alt'), 'no words for the picture');
    // The icon: an .ico of the sizes the link names (ICONDIR, then 16-byte entries whose
    // first byte is the width, 0 for 256).
    const icon = /<link rel="icon" href="([^"]*)" sizes="([^"]*)"/.exec(page);
    assert.ok(icon, 'no icon link');
    const ico = readFileSync(join(folder, icon[1]));
    assert.deepEqual([ico.readUInt16LE(0), ico.readUInt16LE(2)], [0, 1], `${icon[1]} is no .ico`);
    const sizes = Array.from({ length: ico.readUInt16LE(4) }, (_, i) => ico[6 + 16 * i] || 256);
    assert.equal(icon[2], sizes.map((n) => `${n}x${n}`).join(' '));
  });
});

describe('the install dialog\'s pictures', () => {
  // The narrow screenshot is the real program's still, cut round the ring: the still's pixels
  // unchanged, at one place along it, and nearly every body of the still in it.
  test('the narrow screenshot is a cut of the still, pixel for pixel, that holds the ring', () => {
    const still = readPng(readFileSync(join(folder, 'screenshot.png')));
    const narrow = readPng(readFileSync(join(folder, 'screenshot-narrow.png')));
    assert.equal(narrow.height, still.height);
    const rgb = (png, x, y) => png.data.readUIntBE(4 * (y * png.width + x), 3);
    const at = (x0) => {
      for (let y = 0; y < narrow.height; ++y) {
        for (let x = 0; x < narrow.width; ++x) if (rgb(narrow, x, y) !== rgb(still, x0 + x, y)) return false;
      }
      return true;
    };
    const x0 = Array.from({ length: still.width - narrow.width + 1 }, (_, x) => x).find(at);
    assert.ok(x0 !== undefined, 'no part of the still is the narrow screenshot');
    const bodies = [0xf6c738, 0xbf2545];
    let inside = 0;
    let all = 0;
    for (let y = 0; y < still.height; ++y) {
      for (let x = 0; x < still.width; ++x) {
        if (!bodies.includes(rgb(still, x, y))) continue;
        ++all;
        if (x >= x0 && x < x0 + narrow.width) ++inside;
      }
    }
    assert.ok(all > 10000 && inside / all > 0.98, `${inside} of the still's ${all} body pixels`);
  });
});

describe('the site kept by the browser', () => {
  // What the browser needs to offer to install the page (its own checks, which also fetch
  // the manifest's icons), and what the installed toy shows of itself.
  test('Chromium finds it installable, and the manifest\'s icons and screenshots load at their sizes', () => afterAVisit(async ({ page, server }) => {
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const { url, errors, data, manifest: parsed } = await cdp.send('Page.getAppManifest');
    assert.equal(url, `${server.url}manifest.webmanifest`);
    assert.deepEqual(errors, []);
    const manifest = JSON.parse(data);
    const at = (address) => new URL(address, url).href;
    assert.deepEqual([manifest.name, manifest.short_name, manifest.display], ['swarm', 'swarm', 'standalone']);
    assert.deepEqual([at(manifest.start_url), at(manifest.scope)], [server.url, server.url]);
    assert.deepEqual([manifest.background_color, manifest.theme_color], ['#fdefc2', '#fdefc2']);
    const pictures = await page.evaluate(async (pictures, base) => Promise.all(pictures.map(async (picture) => {
      const response = await fetch(new URL(picture.src, base));
      const bitmap = await createImageBitmap(await response.blob());
      return { ...picture, status: response.status, drawn: `${bitmap.width}x${bitmap.height}` };
    })), [...manifest.icons, ...manifest.screenshots], url);
    for (const picture of pictures) {
      assert.equal(picture.status, 200, picture.src);
      assert.equal(picture.drawn, picture.sizes, `${picture.src} is ${picture.drawn}, not ${picture.sizes}`);
    }
    const icons = pictures.slice(0, manifest.icons.length);
    // The richer install dialog shows the screenshots of its form, as Chromium reads the
    // manifest: a desktop's the wide ones, wider than high, a phone's the narrow ones.
    const shapes = (form) => (parsed?.screenshots ?? []).filter((p) => p.formFactor === form && p.label)
      .map((p) => p.image.sizes.split('x').map(Number));
    assert.ok(shapes('kWide').length > 0 && shapes('kWide').every(([w, h]) => w > h), JSON.stringify(parsed?.screenshots));
    assert.ok(shapes('kNarrow').length > 0 && shapes('kNarrow').every(([w, h]) => w < h), JSON.stringify(parsed?.screenshots));
    const sizes = (purpose) => icons.filter((i) => (i.purpose ?? 'any').split(' ').includes(purpose)).map((i) => i.sizes);
    assert.ok(sizes('any').includes('192x192') && sizes('any').includes('512x512'), JSON.stringify(icons));
    assert.ok(sizes('maskable').length > 0, JSON.stringify(icons));
  }));

  // Storage the browser takes back (a phone short of space, a browser clearing a site unused
  // for weeks): the next visit with the network keeps the build again, and the one after
  // starts with no network.
  test('a kept build the browser threw away is kept again at the next visit', () => afterAVisit(async ({ page, offline }) => {
    await page.evaluate(async () => Promise.all((await caches.keys()).map((n) => caches.delete(n))));
    await page.reload();
    assert.equal(await bodiesOnScreen(page), 200);
    const kept = await waitUntil(() => page.evaluate(async () => (await caches.keys()).length === 1));
    assert.ok(kept, 'the build was not kept again');
    await offline();
    await page.reload();
    assert.equal(await bodiesOnScreen(page), 200);
  }));

  // The host gone altogether, not the page told it is offline: nothing can answer but what
  // the browser kept.
  test('after a visit, with the network gone, a reload starts the toy: 200 bodies ringing the pointer', () => afterAVisit(async ({ page, server, offline }) => {
    await offline();
    await page.reload({ waitUntil: 'load' });
    assert.equal(await bodiesOnScreen(page), 200);
    await movePointer(page, 640, 360);
    const median = await ringSettles(page, 640, 360, 170, 245);
    assert.ok(inRange(median, 170, 245), `median distance ${median}`);
    // The folder's other files open as themselves: a chat's preview picture, opened.
    const picture = await page.goto(`${server.url}screenshot.png`);
    assert.deepEqual([picture.status(), picture.headers()['content-type']], [200, 'image/png']);
  }));

  // A name in the page's address that names no build kept (a link copied from a page's own
  // requests, an old bookmark, an empty one) is no page's: the kept build's page opens, with
  // the host gone too.
  test('an address with an unknown or an empty build opens the kept page, with the network gone', () => afterAVisit(async ({ page, server, offline }) => {
    await offline();
    for (const address of ['index.html?build=zzz', '?build=']) {
      const opened = await page.goto(server.url + address, { waitUntil: 'load' }).catch((error) => error);
      assert.equal(opened?.status?.(), 200, `${address}: ${opened}`);
      assert.equal(await bodiesOnScreen(page), 200, address);
    }
  }));
});

// A build of the site told apart from the others by a mark in each file the page runs: the
// page's <meta name="test-build">, its scripts' window.testScripts, swarm.js's
// window.testBuild, a custom section "test-build" in swarm.wasm, and the manifest's
// "test_build"; its worker written by the build's own step (cmake/web_site_worker.cmake), as
// a build of those files writes it.
function markedBuild(mark) {
  const dir = join(scratch, mark);
  cpSync(folder, dir, { recursive: true });
  const edit = (name, change) => writeFileSync(join(dir, name), change(readFileSync(join(dir, name))));
  edit('index.html', (b) => String(b).replace('<head>', `<head>\n<meta name="test-build" content="${mark}">`));
  edit('swarm.js', (b) => `window.testBuild = '${mark}';\n${b}`);
  for (const script of pageScripts()) edit(script, (b) => `(window.testScripts ??= new Set()).add('${mark}');\n${b}`);
  edit('manifest.webmanifest', (b) => JSON.stringify({ ...JSON.parse(b), test_build: mark }));
  const name = Buffer.from('test-build');
  const payload = Buffer.concat([Buffer.from([name.length]), name, Buffer.from(mark)]);
  assert.ok(payload.length < 128); // one byte of LEB128
  edit('swarm.wasm', (b) => Buffer.concat([b, Buffer.from([0, payload.length]), payload]));
  const site = siteOf(folder);
  execFileSync('cmake', [`-DFOLDER=${dir}`, `-DTEMPLATE=${join(checkout, 'web', 'sw.js')}`,
                         `-DVERSION=${site.version}`, `-DFILES=${Object.keys(site.files).join(';')}`,
                         '-P', join(checkout, 'cmake', 'web_site_worker.cmake')]);
  return dir;
}

// Records the WebAssembly module the page compiles, for its mark.
function watchWasm() {
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const original = WebAssembly[name];
    WebAssembly[name] = async (...args) => {
      const result = await original.apply(WebAssembly, args);
      window.testWasm = result.module ?? result;
      return result;
    };
  }
}

// The marks of what the page runs, once it runs; undefined while it does not (loading, or
// between the two loads of a hand-over).
async function marksOf(page) {
  const cdp = await page.createCDPSession();
  try {
    return await waitUntil(async () => {
      const seen = await page.evaluate(() => document.body?.dataset.state === 'running' && window.testWasm && {
        page: document.querySelector('meta[name="test-build"]')?.content,
        script: window.testBuild,
        scripts: [...window.testScripts ?? []].join(' '),
        wasm: new TextDecoder().decode(WebAssembly.Module.customSections(window.testWasm, 'test-build')[0]),
      }).catch(() => undefined); // a navigation under way
      if (!seen) return undefined;
      const { data } = await cdp.send('Page.getAppManifest');
      return { ...seen, manifest: JSON.parse(data || '{}').test_build };
    });
  } finally {
    await cdp.detach();
  }
}
const all = (mark) => ({ page: mark, script: mark, scripts: mark, wasm: mark, manifest: mark });

// The service worker's versions as the browser reports them: versionId -> the statuses seen.
async function watchWorkers(page) {
  const cdp = await page.createCDPSession();
  const versions = new Map();
  cdp.on('ServiceWorker.workerVersionUpdated', ({ versions: updated }) => {
    for (const v of updated) {
      const seen = versions.get(v.versionId) ?? [];
      if (seen.at(-1) !== v.status) seen.push(v.status);
      versions.set(v.versionId, seen);
    }
  });
  await cdp.send('ServiceWorker.enable');
  return versions;
}

describe('a new build of the site', () => {
  // Put online in two steps, as an upload of the folder's files one by one is: first the
  // page, the manifest and the worker of build B with build A's program, then the rest. The
  // browser keeps A until the whole of B is there; a page of A open meanwhile gets A's files
  // to the end; the visit after the one that found B runs B, every file of it. A third build,
  // C, removes A's files and keeps B's, which a page of B may still be loading. A copy of A at
  // another path of the host keeps its own files throughout.
  test('replaces the kept one at the next visit once all of it is online, never mixed with it', async () => {
    const [a, b, c] = ['A', 'B', 'C'].map(markedBuild);
    const half = join(scratch, 'half');
    cpSync(a, half, { recursive: true });
    for (const name of ['index.html', 'manifest.webmanifest', 'sw.js']) cpSync(join(b, name), join(half, name));
    const server = await serve({ [subPath]: a, '/other/path/': a }, host);
    try {
      const other = await openPage(browser, server.url.replace(subPath, '/other/path/'), {}, watchWasm);
      assert.deepEqual(await marksOf(other.page), all('A'));
      await workerReady(other.page);
      await other.page.close();

      const { page, log } = await openPage(browser, server.url, {}, watchWasm);
      const versions = await watchWorkers(page);
      assert.deepEqual(await marksOf(page), all('A'));
      await workerReady(page);
      const kept = async (where) => (await page.evaluate(() => caches.keys()))
        .filter((n) => n.startsWith('swarm ') && n.endsWith(where)).map((n) => n.split(' ')[1]);
      const buildOf = (dir) => siteOf(dir).build;
      const newVersion = async (status) => {
        const seen = new Set(versions.keys());
        await page.reload();
        assert.deepEqual(await marksOf(page), all(current), `the visit that finds the next build`);
        const found = await waitUntil(() => [...versions].find(([id, s]) => !seen.has(id) && s.at(-1) === status));
        assert.ok(found, `no new worker ${status}: ${JSON.stringify([...versions])}`);
        return found[1];
      };
      let current = 'A';

      // Half of B online: the install of B fails, and nothing of B is kept.
      server.routes[subPath] = half;
      const failed = await newVersion('redundant');
      assert.ok(!failed.includes('installed'), `the half-uploaded build was kept: ${failed}`);
      assert.deepEqual(await kept(subPath), [buildOf(a)]);

      // All of B online: a visit is A's and finds B, which takes over while that page of A is
      // still loading (held before it asks for its WebAssembly); the rest of it is still A's.
      server.routes[subPath] = b;
      const seen = new Set(versions.keys());
      const loading = await openPage(browser, server.url, {}, () => {
        const fetchNow = window.fetch;
        window.fetch = async (...args) => {
          if (/swarm\.wasm/.test(String(args[0]?.url ?? args[0]))) await new Promise((go) => { window.letGo = go; });
          return fetchNow.apply(window, args);
        };
      });
      await loading.page.evaluate(watchWasm);
      const took = await waitUntil(() => [...versions].find(([id, s]) => !seen.has(id) && s.at(-1) === 'activated'));
      assert.ok(took, `B did not take over: ${JSON.stringify([...versions])}`);
      await loading.page.waitForFunction(() => window.letGo, { polling: 50 });
      await loading.page.evaluate(() => window.letGo());
      assert.deepEqual(await marksOf(loading.page), all('A'), 'the page of A that was loading');
      await loading.page.close();
      // The visit after: B, every file, with A's files kept for A's pages.
      await page.reload();
      assert.deepEqual(await marksOf(page), all('B'));
      current = 'B';
      assert.deepEqual(await kept(subPath), [buildOf(a), buildOf(b)]);

      // C: the next visit but one runs C; A's files go, B's stay.
      server.routes[subPath] = c;
      await newVersion('activated');
      await page.reload();
      assert.deepEqual(await marksOf(page), all('C'));
      assert.deepEqual(await kept(subPath), [buildOf(b), buildOf(c)]);
      // What a page of A still open would ask for, its program under A's name, gets nothing
      // (A's files are gone), not C's from the network; what a page of B asks for is B's.
      const programOf = (build) => page.evaluate(async (tag) => {
        try {
          const bytes = await (await fetch(`swarm.wasm?build=${encodeURIComponent(tag)}`)).arrayBuffer();
          const sections = WebAssembly.Module.customSections(await WebAssembly.compile(bytes), 'test-build');
          return new TextDecoder().decode(sections[0]);
        } catch (error) {
          return error.name; // a network error is a TypeError
        }
      }, build);
      assert.deepEqual([await programOf(buildOf(a)), await programOf(buildOf(b))], ['TypeError', 'B']);
      assert.deepEqual(await kept('/other/path/'), [buildOf(a)]);
      assert.deepEqual(log.errors, []);
      await page.close();
    } finally {
      await server.close();
    }
  });
});

// A first visit, with no worker yet, whose host fails to give the program: the page says what
// happened in words for whoever plays, and how to try again.
describe('a first visit whose program does not come', () => {
  const sentences = {
    'no-program': 'The toy\'s program could not be downloaded; check the connection and reload the page to try again.',
    'broken-program': 'The toy\'s program arrived damaged and cannot start; reload the page to try again.',
  };
  for (const [what, change, state] of [
    ['swarm.wasm missing', (dir) => rmSync(join(dir, 'swarm.wasm')), 'no-program'],
    ['swarm.js missing', (dir) => rmSync(join(dir, 'swarm.js')), 'no-program'],
    ['a script of the page missing', (dir) => rmSync(join(dir, 'layout.js')), 'no-program'],
    ['swarm.wasm no program', (dir) => writeFileSync(join(dir, 'swarm.wasm'), 'Not Found'), 'broken-program'],
    ['swarm.wasm cut short', (dir) => writeFileSync(join(dir, 'swarm.wasm'), readFileSync(join(folder, 'swarm.wasm')).subarray(0, 100_000)), 'broken-program'],
  ]) {
    test(`${what}: the page says so`, async () => {
      const dir = join(scratch, what.replace(/ /g, '-'));
      cpSync(folder, dir, { recursive: true });
      change(dir);
      const server = await serve(dir);
      try {
        const { page, log } = await openPage(browser, server.url);
        await waitForState(page, state);
        assert.equal(await statusText(page), sentences[state]);
        assert.deepEqual(log.errors, []);
        await page.close();
      } finally {
        await server.close();
      }
    });
  }

  // The host takes the request for the program and sends nothing. The page's timers of ten
  // seconds and more run here when the test lets time pass, their lengths kept: the page must
  // wait as long as a person would (half a minute, give or take) before it says anything. On
  // a phone, laid out for it from the start: the canvas and the sentence on the screen.
  test('a program the host never sends: the page says so after half a minute, and starts once it comes', async () => {
    let send;
    const sent = new Promise((go) => { send = go; });
    const server = await serve(folder, { hold: (path) => (path === '/swarm.wasm' ? sent : undefined) });
    try {
      const phone = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
      const { page, log } = await openPage(browser, server.url, phone, () => {
        window.longWaits = [];
        let later = new Map(); // id -> what runs once the test lets time pass
        const [setTimeoutNow, clearTimeoutNow] = [window.setTimeout, window.clearTimeout];
        window.setTimeout = (callback, ms, ...rest) => {
          if (ms < 10_000) return setTimeoutNow(callback, ms, ...rest);
          window.longWaits.push(ms);
          const id = setTimeoutNow(() => {}, 0);
          later.set(id, () => callback(...rest));
          return id;
        };
        window.clearTimeout = (id) => {
          later.delete(id);
          clearTimeoutNow(id);
        };
        window.timePasses = () => {
          const due = later;
          later = new Map();
          due.forEach((run) => run());
        };
      });
      const onScreen = async () => {
        const boxes = await page.evaluate(() => [document.getElementById('canvas'), document.getElementById('status')]
          .map((e) => e.getBoundingClientRect()).map((r) => [r.right, r.bottom]));
        assert.ok(boxes.every(([right, bottom]) => right <= 390 && bottom <= 844), `off the screen: ${JSON.stringify(boxes)}`);
      };
      await waitForState(page, 'loading');
      await onScreen();
      await page.evaluate(() => window.timePasses());
      await waitForState(page, 'waiting');
      await onScreen();
      assert.equal(await statusText(page), 'The toy\'s program has not arrived yet: the network may be slow or gone. ' +
                                           'It starts if it still comes; reloading the page tries again.');
      const waits = await page.evaluate(() => window.longWaits);
      assert.ok(waits.length > 0 && waits.every((ms) => inRange(ms, 20_000, 60_000)), `the page waited ${waits} ms`);
      // The worker downloads the whole site again: not while the page's own download of the
      // program is still coming, which it would only slow.
      assert.equal(await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()) === undefined), true,
                   'the worker was registered before the program came');
      assert.deepEqual(server.requests.filter((path) => path === '/swarm.wasm'), ['/swarm.wasm']);
      send();
      await waitForState(page, 'running');
      // The overlay is too small to read on a phone: what the page says of it.
      assert.ok(await waitUntil(() => page.$eval('#says', (e) => /Total Bodies: 200/.test(e.textContent))),
                'the toy did not start once the program came');
      assert.deepEqual(log.errors, []);
      await page.close();
    } finally {
      await server.close();
    }
  });
});
