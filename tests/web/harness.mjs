// What the browser tests share beyond the driver (browser/driver.mjs, which serves the build
// and opens its pages in headless Chromium): the page's console and status, the canvas's
// picture, and the pointer, touch and keys sent to it.
import { buildDir, launch, openPage, readPng, serve, waitForState, waitUntil } from '../../browser/driver.mjs';

export { buildDir, launch, openPage, readPng, serve, waitForState, waitUntil };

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
  const png = readPng(await canvas.screenshot({ type: 'png' }));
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
/// The finger is touch 0, as a phone numbers the first finger on its screen (puppeteer's own
/// touches are numbered from 1).
export async function touchAndHoldAt(page, point) {
  const cdp = await page.createCDPSession();
  const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  await touch('touchStart', [{ x: point.x, y: point.y, id: 0 }]);
  return async () => {
    await touch('touchEnd', []);
    await cdp.detach();
  };
}

/// Types keys (puppeteer key names: 'c', 'Escape', 'Shift'...) at the focused canvas.
export async function pressKeys(page, keys) {
  await page.focus('#canvas');
  for (const key of keys) await page.keyboard.press(key);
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
