// What the browser tests share: a folder of the web build served on 127.0.0.1, Debian's
// Chromium headless with WebGL in software (SwiftShader), the page's console and uncaught
// errors, the canvas's picture, and the pointer, touch and keys sent to it.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));

/// The web build's folder: SWARM_WEB_BUILD_DIR, default build-web/ in the checkout.
export const buildDir = resolve(process.env.SWARM_WEB_BUILD_DIR ?? join(here, '..', '..', 'build-web'));

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', // needed for WebAssembly's streaming compilation
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

/// Serves folders on 127.0.0.1 at a free port, as a plain static host does: a folder, at the
/// root, or { '/some/path/': folder, ... }, each at its path (the folder's index.html at the
/// path itself). `cacheControl` is the header sent with every file ('no-store' by default:
/// each test sees the files as they are now; a host's own, such as 'max-age=600', lets the
/// browser keep them). Returns { url, routes, requests, close() }: the first path's address;
/// the paths' folders, which a test may change (a new build put online); and every request's
/// path, in order.
export async function serve(folders, { cacheControl = 'no-store' } = {}) {
  const routes = typeof folders === 'string' ? { '/': folders } : { ...folders };
  const requests = [];
  const server = createServer((request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    requests.push(wanted);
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

/// A page of the browser at `url` with its console, uncaught errors and requests (their
/// addresses) recorded in `log`, its WebGL draw calls counted in window.drawCalls (see
/// drawCalls()) and the animation frame callbacks it has run in window.framesRun.
/// viewport: { width, height, deviceScaleFactor, hasTouch }; the default shows the whole
/// canvas and the status line. `prepare`, when given, runs in the page before its scripts,
/// after the counter is in place.
export async function openPage(browser, url, viewport = {}, prepare = undefined) {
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
  await page.setViewport({ width: 1280, height: 760, deviceScaleFactor: 1, ...viewport });
  const log = { lines: [], errors: [], requests: [] };
  page.on('console', (message) => log.lines.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', (error) => log.errors.push(String(error)));
  page.on('request', (request) => log.requests.push(request.url()));
  await page.goto(url, { waitUntil: 'load' });
  return { page, log };
}

/// Opens `url` in a browser started with --disable-webgl, waits for the page to say that it
/// has no WebGL, runs check({ page, log }) and closes the browser whatever happens.
export async function withoutWebGL(url, check) {
  const browser = await launch(['--disable-webgl']);
  try {
    const opened = await openPage(browser, url);
    await waitForState(opened.page, 'no-webgl');
    await check(opened);
  } finally {
    await browser.close();
  }
}

/// Waits until a console line matches `pattern`; returns it, or throws with what was seen.
export async function waitForLine(log, pattern, timeout = 20_000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const line = log.lines.find((l) => pattern.test(l.text));
    if (line) return line;
    if (Date.now() > deadline) {
      throw new Error(`no console line matched ${pattern}; seen:\n` +
                      log.lines.map((l) => `  [${l.type}] ${l.text}`).join('\n'));
    }
    await new Promise((done) => setTimeout(done, 50));
  }
}

/// Waits until the page's status (document.body.dataset.state) is `state`. Polled on a timer:
/// puppeteer's default polls in animation frames, which window.framesRun would count as the
/// program's. A busy machine has taken over 20 s to start a page (to its first frame): the
/// time-out only bounds a page that never gets there.
export function waitForState(page, state, timeout = 120_000) {
  return page.waitForFunction((s) => document.body.dataset.state === s, { polling: 50, timeout }, state);
}

/// The number of WebGL draw calls the page has made so far.
export function drawCalls(page) {
  return page.evaluate(() => window.drawCalls);
}

/// The status line's text.
export function statusText(page) {
  return page.$eval('#status', (e) => e.textContent);
}

/// The canvas as it is on screen: its CSS box, its framebuffer size, the window's size as the
/// program sees it (Module.stageWindowSize, where the page has it; else the framebuffer's),
/// and the page's picture of it (screenshot of the canvas element, in device pixels) with
/// hexAt(x, y) = 0xRRGGBB.
export async function canvasPicture(page) {
  const canvas = await page.$('#canvas');
  const box = await canvas.evaluate((c) => {
    const r = c.getBoundingClientRect();
    const [windowWidth, windowHeight] = window.Module?.stageWindowSize?.() ?? [c.width, c.height];
    return { left: r.left, top: r.top, width: r.width, height: r.height,
             framebufferWidth: c.width, framebufferHeight: c.height, windowWidth, windowHeight };
  });
  const png = PNG.sync.read(Buffer.from(await canvas.screenshot({ type: 'png' })));
  return {
    ...box,
    picture: {
      width: png.width,
      height: png.height,
      hexAt(x, y) {
        const i = (png.width * y + x) * 4;
        return (png.data[i] << 16) | (png.data[i + 1] << 8) | png.data[i + 2];
      },
      /// Pixels of exactly one of these colours inside [x0, x1) x [y0, y1).
      countColors(colors, x0 = 0, y0 = 0, x1 = png.width, y1 = png.height) {
        let n = 0;
        for (let y = Math.max(0, y0); y < Math.min(png.height, y1); ++y) {
          for (let x = Math.max(0, x0); x < Math.min(png.width, x1); ++x) {
            if (colors.includes(this.hexAt(x, y))) ++n;
          }
        }
        return n;
      },
      /// The median distance from (px, py) of the pixels of these colours (0 for none).
      medianDistance(colors, px, py) {
        return this.sectors(colors, px, py, 1)[0].median;
      },
      /// The pixels of these colours round (px, py) in `parts` equal angular sectors, the
      /// first from the right-hand side (+x) towards +y: for each, { count, median } with
      /// the median distance from (px, py), 0 for none.
      sectors(colors, px, py, parts = 4) {
        const d = Array.from({ length: parts }, () => []);
        for (let y = 0; y < png.height; ++y) {
          for (let x = 0; x < png.width; ++x) {
            if (!colors.includes(this.hexAt(x, y))) continue;
            const turn = Math.atan2(y - py, x - px) / (2 * Math.PI);
            d[Math.floor((turn + 1) * parts) % parts].push(Math.hypot(x - px, y - py));
          }
        }
        return d.map((part) => {
          part.sort((a, b) => a - b);
          return { count: part.length, median: part.length ? part[Math.floor(part.length / 2)] : 0 };
        });
      },
    },
  };
}

/// The page point shown at pixel (x, y) of the program's window, wherever and however large
/// the page shows the canvas and whatever its framebuffer's size.
export async function pagePoint(page, x, y) {
  return page.$eval('#canvas', (c, x, y) => {
    const r = c.getBoundingClientRect();
    const [width, height] = window.Module?.stageWindowSize?.() ?? [c.width, c.height];
    return { x: r.left + (x * r.width) / width, y: r.top + (y * r.height) / height };
  }, x, y);
}

/// Moves the mouse to pixel (x, y) of the program's window.
export async function movePointer(page, x, y) {
  const p = await pagePoint(page, x, y);
  await page.mouse.move(p.x, p.y, { steps: 4 });
}

/// Puts a finger down at pixel (x, y) of the program's window and keeps it there; returns
/// lift().
/// The page must have been opened with hasTouch.
export async function touchAndHold(page, x, y) {
  return touchAndHoldAt(page, await pagePoint(page, x, y));
}

/// Puts a finger down at page point { x, y } (CSS pixels) and keeps it there; returns lift().
export async function touchAndHoldAt(page, point) {
  await page.touchscreen.touchStart(point.x, point.y);
  return () => page.touchscreen.touchEnd();
}

/// Types keys (puppeteer key names: 'c', 'Escape', 'Shift'...) at the focused canvas.
export async function pressKeys(page, keys) {
  await page.focus('#canvas');
  for (const key of keys) await page.keyboard.press(key);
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

/// Whether two 0xRRGGBB colours are within `tolerance` in every channel (SwiftShader rounds
/// half-way values either way).
export function near(a, b, tolerance = 2) {
  return [16, 8, 0].every((s) => Math.abs(((a >> s) & 255) - ((b >> s) & 255)) <= tolerance);
}

export const hex = (value) => '0x' + value.toString(16).padStart(6, '0');

/// Takes the focus from the page, as switching to another tab does, and gives it back once
/// the page has seen it go (its window's blur).
export async function loseFocus(page) {
  const other = await page.browser().newPage();
  try {
    await other.bringToFront();
    // Hidden, the page runs no animation frames: poll on a timer.
    await page.waitForFunction(() => !document.hasFocus(), { polling: 100, timeout: 10_000 });
  } finally {
    await other.close();
  }
  await page.bringToFront();
  await page.waitForFunction(() => document.hasFocus(), { polling: 100, timeout: 10_000 });
}
