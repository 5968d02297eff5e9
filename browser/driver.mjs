// Debian's Chromium, headless, on a folder of the web build served on 127.0.0.1: what the
// site's tests (tests/web) and the page's benchmark (bench/web_page.mjs) both drive. This is
// the one file that speaks to puppeteer-core and pngjs (this folder's npm packages: npm ci
// here first).
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));

/// The web build's folder: SWARM_WEB_BUILD_DIR, default build-web/ in the checkout.
export const buildDir = resolve(process.env.SWARM_WEB_BUILD_DIR ?? join(here, '..', 'build-web'));

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', // needed for WebAssembly's streaming compilation
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

/// Serves folders on 127.0.0.1 at a free port, as a plain static host does: a folder, at the
/// root, or { '/some/path/': folder, ... }, each at its path (the folder's index.html at the
/// path itself). `cacheControl` is the header sent with every file ('no-store' by default:
/// each test sees the files as they are now; a host's own, such as 'max-age=600', lets the
/// browser keep them). `hold(path)`, when given, may return a promise for a request's path:
/// the host takes the request and answers it only once the promise is kept (one never kept:
/// a host that never answers). Returns { url, routes, requests, close() }: the first path's
/// address; the paths' folders, which a test may change (a new build put online); and every
/// request's path, in order.
export async function serve(folders, { cacheControl = 'no-store', hold = () => undefined } = {}) {
  const routes = typeof folders === 'string' ? { '/': folders } : { ...folders };
  const requests = [];
  const server = createServer(async (request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    requests.push(wanted);
    await hold(wanted);
    const prefix = Object.keys(routes).find((p) => wanted.startsWith(p));
    const root = prefix && resolve(routes[prefix]);
    const path = root && normalize(join(root, wanted.slice(prefix.length) || 'index.html'));
    if (!path?.startsWith(root) || !existsSync(path) || !statSync(path).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[extname(path)] ?? 'application/octet-stream',
      'Cache-Control': cacheControl,
    });
    response.end(readFileSync(path));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    url: `http://127.0.0.1:${server.address().port}${Object.keys(routes)[0]}`,
    routes,
    requests,
    close: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  };
}

/// Chromium: SWARM_CHROMIUM, else chromium on PATH, else Debian's /usr/bin/chromium.
export function chromiumPath() {
  if (process.env.SWARM_CHROMIUM) return process.env.SWARM_CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    return '/usr/bin/chromium';
  }
}

/// Headless Chromium with WebGL 1 drawn by SwiftShader, no GPU needed. `extraArgs` such as
/// --disable-webgl are added to the command line.
export function launch(extraArgs = []) {
  const args = [
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    // The machine's network is closed: no calls home, no QUIC, no first-run dialogs.
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    '--disable-quic',
    ...extraArgs,
  ];
  // Chromium refuses to start as root with its sandbox; users are never root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true, // the new headless mode, a full browser
    args,
    protocolTimeout: 60_000,
  });
}

/// The size of a page opened with no viewport of its own: a desktop window that shows the
/// whole canvas, 1280 x 720, with the page's text under it.
export const desktopViewport = { width: 1280, height: 860, deviceScaleFactor: 1 };

/// A page of the browser at `url` with its console, uncaught errors and requests (their
/// addresses) recorded in `log`, its WebGL draw calls counted in window.drawCalls and the
/// animation frame callbacks it has run in window.framesRun. viewport: { width, height,
/// deviceScaleFactor, hasTouch, isMobile } over desktopViewport. `prepare`, when given, runs
/// in the page before its scripts, after the counters are in place. `javaScript` false opens
/// it as a browser with JavaScript turned off does.
export async function openPage(browser, url, viewport = {}, prepare = undefined, { javaScript = true } = {}) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.drawCalls = 0;
    for (const name of ['drawArrays', 'drawElements']) {
      const draw = WebGLRenderingContext.prototype[name];
      WebGLRenderingContext.prototype[name] = function (...args) {
        ++window.drawCalls;
        return draw.apply(this, args);
      };
    }
    window.framesRun = 0;
    const requestFrame = window.requestAnimationFrame;
    window.requestAnimationFrame = (callback) => requestFrame.call(window, (time) => {
      ++window.framesRun;
      callback(time);
    });
  });
  if (prepare) await page.evaluateOnNewDocument(prepare);
  if (!javaScript) await page.setJavaScriptEnabled(false);
  await page.setViewport({ ...desktopViewport, ...viewport });
  const log = { lines: [], errors: [], requests: [] };
  page.on('console', (message) => log.lines.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', (error) => log.errors.push(String(error)));
  page.on('request', (request) => log.requests.push(request.url()));
  await page.goto(url, { waitUntil: 'load' });
  return { page, log };
}

/// Waits until the page's status (document.body.dataset.state) is `state`. Polled on a timer:
/// puppeteer's default polls in animation frames, which window.framesRun would count as the
/// program's. A busy machine has taken over 20 s to start a page (to its first frame): the
/// time-out only bounds a page that never gets there.
export function waitForState(page, state, timeout = 120_000) {
  return page.waitForFunction((s) => document.body.dataset.state === s, { polling: 50, timeout }, state);
}

/// Polls `probe` until it returns a truthy value or `timeout` ms pass; returns the last value.
export async function waitUntil(probe, timeout = 20_000, interval = 200) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value || Date.now() > deadline) return value;
    await new Promise((done) => setTimeout(done, interval));
  }
}

/// A PNG file's picture: { width, height, data } (RGBA, row by row).
export const readPng = (bytes) => PNG.sync.read(Buffer.from(bytes));
