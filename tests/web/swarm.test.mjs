// The sketch on its page in headless Chromium: the same behaviour as on the desktop, read
// from the picture the way the desktop end-to-end tests read it. Needs the web build of the
// sketch (build-web/app/swarm.js). Run: npm run test:swarm (npm test runs the smoke test too).
//
// What these tests expect of the program beyond the page's seam (web/swarm.html):
// Module.stageSetLogLevel(level) sets stage's log threshold (0 verbose) from JavaScript, and
// Module.stageWindowSize() gives the window's size as the sketch sees it. Points and
// distances are in the window's pixels, which the page shows at the canvas's size.
//
// Headless Chromium's full screen fills its window, the viewport, whatever window.screen
// says (800 x 600); a browser on a desktop makes the two the same.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, beforeEach, afterEach, describe, test } from 'node:test';
import {
  buildDir, canvasPicture, drawCalls, launch, loseFocus, movePointer, openPage, pagePoint, pressKeys,
  serve, statusText, touchAndHold, touchAndHoldAt, waitForLine, waitForState, waitUntil,
  withoutWebGL,
} from './harness.mjs';
import { bodiesShown, readOverlay } from './overlay.mjs';

const folder = join(buildDir, 'app');
const background = 0xfdefc2;
const bodyColors = [0xf6c738, 0xbf2545]; // circles, rectangles
const worldCreated = '[notice ] PhysicsWorld:: - world created -';

let server;
let browser;
before(async () => {
  assert.ok(existsSync(join(folder, 'swarm.js')), `no web build of the sketch in ${folder}`);
  server = await serve(folder);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The page opened and running, with its overlay readable at least once. Scaled down to fit
// a small viewport the overlay's glyphs are no longer whole pixels: `readable` false skips it.
async function openSwarm(viewport, { readable = true } = {}) {
  const opened = await openPage(browser, server.url + 'swarm.html', viewport);
  await waitForState(opened.page, 'running');
  opened.overlay = async () => readOverlay((await canvasPicture(opened.page)).picture);
  if (!readable) return opened;
  const first = await waitUntil(async () => {
    const o = await opened.overlay();
    return o[0] === 'Press [c] for circles' && o;
  });
  assert.ok(first, 'the overlay never read');
  return opened;
}

// The page fills the screen with the canvas and its controls.
const isFullscreen = (page) => page.evaluate(
    () => document.fullscreenElement?.contains(document.getElementById('canvas')) ?? false);
const viewportSize = (page) => page.evaluate(() => [window.innerWidth, window.innerHeight]);

// Polls the canvas's picture until what `measure` reads of it has passed `ok` for three
// pictures in a row (a ring on its way out or in passes through any state once); returns the
// last measure.
async function settles(page, measure, ok) {
  let last;
  let inARow = 0;
  await waitUntil(async () => {
    last = measure(await canvasPicture(page));
    inARow = ok(last) ? inARow + 1 : 0;
    return inARow >= 3;
  }, 40_000); // a loaded machine draws the software-rendered page at a few frames a second
  return last;
}

const inRange = (v, low, high) => v >= low && v <= high;

// Waits until the bodies' median distance from window pixel (x, y) has lain in [low, high]
// for three pictures in a row; returns the last median, in window pixels. `colors` picks the
// bodies.
function ringSettles(page, x, y, low, high, colors = bodyColors) {
  return settles(page, ({ picture, windowWidth }) => {
    const s = picture.width / windowWidth; // the picture is of the canvas as shown
    return picture.medianDistance(colors, x * s, y * s) / s;
  }, (median) => inRange(median, low, high));
}

// Waits until the bodies ring page point `point` (CSS pixels) on the screen, whatever the
// framebuffer's size: round the picture's pixel shown there, each quarter holds some of them
// (a ring still gathering may hold over half in one), and the quarters' median distances are
// within 30 % of each other. A ring round another point leaves the quarters facing away from
// it empty, or their medians far apart. Returns
// the quarters ({ count, median }, in picture pixels).
function ringSettlesRound(page, point, colors) {
  return settles(page, ({ picture, left, top, width, height }) => picture.sectors(
      colors, ((point.x - left) * picture.width) / width, ((point.y - top) * picture.height) / height),
  (quarters) => {
    const total = quarters.reduce((n, q) => n + q.count, 0);
    const medians = quarters.map((q) => q.median);
    return total > 0 && quarters.every((q) => q.count >= total / 40) &&
           Math.max(...medians) <= 1.3 * Math.min(...medians);
  });
}

describe('the swarm on its page', () => {
  let opened;
  beforeEach(async () => { opened = await openSwarm(); });
  afterEach(async () => { await opened?.page.close(); });

  test('starts with 200 bodies, no joints, a frame rate, one creation notice and no error', async () => {
    const { page, log } = opened;
    const overlay = await opened.overlay();
    assert.deepEqual(overlay.slice(0, 4),
                     ['Press [c] for circles', 'Press [b] for blocks', 'Total Bodies: 200', 'Total Joints: 0']);
    assert.match(overlay[5], /^FPS: \d+\.\d$/);
    const shown = await canvasPicture(page);
    assert.deepEqual([shown.width, shown.height, shown.framebufferWidth, shown.framebufferHeight,
                      shown.windowWidth, shown.windowHeight], [1280, 720, 1280, 720, 1280, 720]);
    // No touch seen on a fine pointer: no buttons, and the overlay is large enough to read.
    assert.equal(await page.$eval('#side', (e) => e.hidden), true);
    await new Promise((done) => setTimeout(done, 1000));
    assert.equal(log.lines.filter((l) => l.text === worldCreated).length, 1);
    assert.equal(log.lines.find((l) => l.text === worldCreated).type, 'log');
    assert.deepEqual(log.lines.filter((l) => l.type === 'error'), []);
    assert.deepEqual(log.errors, []);
  });

  test('before any mouse event the swarm gathers round the top-left corner, the rest is background', async () => {
    const median = await ringSettles(opened.page, 0, 0, 140, 260);
    assert.ok(inRange(median, 140, 260), `median distance ${median}`);
    // More than 1,000 px from the corner nothing is drawn.
    const { picture } = await canvasPicture(opened.page);
    assert.equal(picture.countColors([background], 900, 500, 1280, 720), 380 * 220);
  });

  test('the ring forms at 200 px round the pointer, and at 300 px while a button is held', async () => {
    const { page } = opened;
    await movePointer(page, 640, 360);
    // The bodies' sizes are random on each run, and so is where their ring settles: on this
    // page its median has been seen from about 200 to 234 px, still far from the 260 px and
    // more of the wider ring below.
    let median = await ringSettles(page, 640, 360, 170, 245);
    assert.ok(inRange(median, 170, 245), `median distance ${median}`);
    await page.mouse.down();
    median = await ringSettles(page, 640, 360, 260, 330);
    assert.ok(inRange(median, 260, 330), `median distance with the button held ${median}`);
    await page.mouse.up();
    median = await ringSettles(page, 640, 360, 170, 245);
    assert.ok(inRange(median, 170, 245), `median distance after the release ${median}`);
  });

  // Meta (Command, the Windows key) makes the browser's and the system's shortcuts. A last
  // c shows when the keys before it have all been taken.
  test('20 c and 20 b add 40 bodies; upper case, Meta and other keys add none', async () => {
    const { page } = opened;
    await movePointer(page, 900, 400);
    await pressKeys(page, [...Array(20).fill('c'), ...Array(20).fill('b')]);
    const grown = await waitUntil(async () => bodiesShown(await opened.overlay()) === 240, 10_000);
    assert.ok(grown, `bodies shown: ${bodiesShown(await opened.overlay())}`);
    for (const [modifier, keys] of [['Shift', ['C', 'B']], ['Meta', ['c', 'b', 'c']]]) {
      await page.keyboard.down(modifier);
      await pressKeys(page, keys);
      await page.keyboard.up(modifier);
    }
    await pressKeys(page, ['x', '1', 'Enter', 'Space', 'c']);
    const shown = await waitUntil(async () => {
      const o = await opened.overlay();
      return bodiesShown(o) > 240 && o;
    }, 10_000);
    assert.equal(shown[2], 'Total Bodies: 241');
    assert.equal(shown[3], 'Total Joints: 0');
  });

  // Entered by t each time; left by t, by the browser itself (as its own Escape or its
  // menu do: document.exitFullscreen), and by Escape at the page. In full screen the canvas
  // is as large as the screen holds in the window's aspect, centred, with the device pixels it
  // covers, and the sketch's window stays 1280 x 720; left, the canvas and its framebuffer
  // are 1280 x 720 again and the toy runs on; after the browser's own exit, t enters again,
  // so the program knows it is windowed.
  for (const [how, leave] of [
    ['t', (page) => pressKeys(page, ['t'])],
    ['the browser', (page) => page.evaluate(() => document.exitFullscreen())],
    ['Escape', (page) => pressKeys(page, ['Escape'])],
  ]) {
    test(`t fills the screen, and leaving it by ${how} gives back 1280 x 720`, async () => {
      const { page } = opened;
      for (let round = 0; round < 2; ++round) {
        await pressKeys(page, ['t']);
        assert.ok(await waitUntil(() => isFullscreen(page), 10_000), `round ${round}: not full screen`);
        const [width, height] = await viewportSize(page);
        const fits = Math.min(width, (height * 16) / 9);
        const filled = await waitUntil(async () => {
          const c = await canvasPicture(page);
          return Math.abs(c.width - fits) < 1 && Math.abs(c.left - (width - c.width) / 2) < 1 &&
                 Math.abs(c.top - (height - c.height) / 2) < 1 &&
                 c.framebufferWidth === Math.round(fits) && c.windowWidth === 1280 &&
                 c.windowHeight === 720 && c;
        }, 10_000);
        assert.ok(filled, `round ${round}: the canvas does not fill the ${width} x ${height} screen: ` +
                  JSON.stringify(await canvasPicture(page)));
        assert.equal(bodiesShown(readOverlay(filled.picture)), 200);
        await leave(page);
        const back = await waitUntil(async () => {
          const c = await canvasPicture(page);
          return c.width === 1280 && c.height === 720 && c.framebufferWidth === 1280 &&
                 c.framebufferHeight === 720 && c;
        }, 10_000);
        assert.ok(back, `round ${round}: the canvas is not 1280 x 720 again`);
        assert.equal(await isFullscreen(page), false);
        assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
        assert.equal(bodiesShown(readOverlay(back.picture)), 200);
      }
    });
  }

  test('a held key repeats: c and b held add a body at every repeat, as presses do', async () => {
    const { page } = opened;
    await page.focus('#canvas');
    for (const key of ['c', 'b']) {
      // Puppeteer marks every further keydown of a held key as an auto-repeat.
      for (let i = 0; i < 6; ++i) await page.keyboard.down(key);
      await page.keyboard.up(key);
    }
    const grown = await waitUntil(async () => bodiesShown(await opened.overlay()) === 212, 10_000);
    assert.ok(grown, `bodies shown: ${bodiesShown(await opened.overlay())}`);
  });

  // The rectangles, whose ring is the plainer sign of the button (at 200 or 300 px) while
  // the circles, flung by the drag, take their time to come back.
  test('a button let go past the canvas is let go: the ring is back at 200 px', async () => {
    const { page } = opened;
    const rects = [bodyColors[1]];
    await movePointer(page, 640, 360);
    await page.mouse.down();
    let median = await ringSettles(page, 640, 360, 260, 330, rects);
    assert.ok(inRange(median, 260, 330), `median distance with the button held ${median}`);
    // Below the canvas, over the status line, and let go there.
    const below = await pagePoint(page, 640, 735);
    await page.mouse.move(below.x, below.y, { steps: 4 });
    await page.mouse.up();
    await movePointer(page, 640, 360);
    median = await ringSettles(page, 640, 360, 170, 230, rects);
    assert.ok(inRange(median, 170, 230), `median distance after the release ${median}`);
  });

  // Once the page has lost the focus it sees no more of what is held: what was held counts
  // as let go. The rectangles, as above.
  test('losing the focus lets go of a held button: the ring is back at 200 px', async () => {
    const { page } = opened;
    const rects = [bodyColors[1]];
    await movePointer(page, 640, 360);
    await page.mouse.down();
    let median = await ringSettles(page, 640, 360, 260, 330, rects);
    assert.ok(inRange(median, 260, 330), `median distance with the button held ${median}`);
    await loseFocus(page);
    median = await ringSettles(page, 640, 360, 170, 230, rects);
    assert.ok(inRange(median, 170, 230), `median distance after the focus went ${median}`);
    await page.mouse.up();
  });

  // The browser goes on marking the key's further presses as auto-repeats; a b shows when
  // they have all been taken.
  test('a key held while the focus goes repeats no more: c held over it adds no more bodies', async () => {
    const { page } = opened;
    await page.focus('#canvas');
    for (let i = 0; i < 3; ++i) await page.keyboard.down('c');
    await loseFocus(page);
    for (let i = 0; i < 3; ++i) await page.keyboard.down('c');
    await page.keyboard.up('c');
    await pressKeys(page, ['b']);
    const shown = await waitUntil(async () => {
      const o = await opened.overlay();
      return bodiesShown(o) > 203 && o;
    }, 10_000);
    assert.equal(shown[2], 'Total Bodies: 204');
  });

  test('a context the browser takes away pauses drawing and says so; given back, drawing resumes', async () => {
    const { page, log } = opened;
    await movePointer(page, 640, 360); // the whole ring on the canvas
    await page.evaluate(() => {
      window.loseContext = document.getElementById('canvas').getContext('webgl')
          .getExtension('WEBGL_lose_context');
      window.loseContext.loseContext();
    });
    await waitForState(page, 'context-lost');
    assert.equal(await statusText(page),
                 'The browser took the WebGL context away; drawing resumes when it gives it back.');
    // A warning, which the browser's console shows as a problem only from console.error.
    const lost = await waitForLine(log, /^\[warning\] the browser took the WebGL context away/);
    assert.equal(lost.type, 'error');
    const draws = await drawCalls(page);
    await new Promise((done) => setTimeout(done, 500));
    assert.equal(await drawCalls(page), draws, 'frames were drawn without a context');
    await page.evaluate(() => window.loseContext.restoreContext());
    await waitForState(page, 'context-restored');
    // The bodies are drawn again, the overlay too, and a c still adds one.
    await pressKeys(page, ['c']);
    const again = await waitUntil(async () => bodiesShown(await opened.overlay()) === 201, 10_000);
    assert.ok(again, 'the overlay is not drawn again after the context came back');
    assert.ok(await drawCalls(page) > draws);
    const { picture } = await canvasPicture(page);
    assert.ok(picture.countColors(bodyColors) > 1000, 'no bodies drawn after the context came back');
    assert.deepEqual(log.errors, []);
    assert.deepEqual(log.lines.filter((l) => l.type === 'error' && !/\[warning\]/.test(l.text)), []);
  });

  // A loop still running after its end draws nothing more, but it would end again every
  // frame: seen in the program's calls of the status and in the frames the browser runs.
  test('Escape ends it: the status line once, a release line per body, then no more frames', async () => {
    const { page, log } = opened;
    await page.evaluate(() => {
      Module.stageSetLogLevel(0);
      window.statusCalls = [];
      const status = Module.stageStatus;
      Module.stageStatus = (...args) => {
        window.statusCalls.push({ args, frame: window.framesRun });
        return status(...args);
      };
    });
    await pressKeys(page, ['Escape']);
    await waitForState(page, 'ended');
    assert.equal(await statusText(page), 'The toy has ended; reload the page to start it again.');
    const releases = log.lines.filter((l) => /^\[verbose\] ~PhysicsShape\(/.test(l.text));
    assert.equal(releases.length, 200);
    const draws = await drawCalls(page);
    await new Promise((done) => setTimeout(done, 1000));
    assert.equal(await drawCalls(page), draws, 'frames were drawn after the end');
    const { calls, framesRun } = await page.evaluate(() => ({ calls: window.statusCalls, framesRun: window.framesRun }));
    assert.deepEqual(calls.map((c) => c.args), [['ended']]);
    assert.equal(framesRun, calls[0].frame, 'frames ran after the one that ended it');
    assert.deepEqual(log.errors, []);
  });
});

describe('the swarm on a touch screen and in a small viewport', () => {
  // A touch screen gets the buttons, beside a canvas too small to read.
  test('a finger held on the canvas rings the bodies at about 300 px round it', async () => {
    const { page, log } = await openSwarm({ hasTouch: true, isMobile: false }, { readable: false });
    const lift = await touchAndHold(page, 640, 360);
    const median = await ringSettles(page, 640, 360, 260, 330);
    assert.ok(inRange(median, 260, 330), `median distance with the finger down ${median}`);
    await lift();
    assert.deepEqual(log.errors, []);
    await page.close();
  });

  // Off the centre, where the finger's CSS pixels and the framebuffer's part ways; read from
  // the screen alone (the finger's page point, the ring on the canvas's picture), whatever
  // the framebuffer's size. The rectangles, as off the centre below.
  for (const [what, viewport] of [
    ['at two device pixels to the CSS pixel', { deviceScaleFactor: 2 }],
    ['in a 640 x 360 viewport', { width: 640, height: 360 }],
  ]) {
    test(`${what} the bodies ring a finger held off the centre under it`, async () => {
      const { page, log } = await openSwarm({ hasTouch: true, isMobile: false, ...viewport },
                                            { readable: false });
      const shown = await canvasPicture(page);
      const finger = { x: shown.left + 0.6 * shown.width, y: shown.top + 0.5 * shown.height };
      const lift = await touchAndHoldAt(page, finger);
      const quarters = await ringSettlesRound(page, finger, [bodyColors[1]]);
      await lift();
      assert.ok(quarters.every((q) => q.count > 0), `quarters round the finger ${JSON.stringify(quarters)}`);
      const medians = quarters.map((q) => q.median);
      assert.ok(Math.max(...medians) <= 1.3 * Math.min(...medians),
                `quarters round the finger ${JSON.stringify(quarters)}`);
      assert.deepEqual(log.errors, []);
      await page.close();
    });
  }

  test('in a 640 x 360 viewport the scaled canvas rings the pointer where it is on screen', async () => {
    const { page } = await openSwarm({ width: 640, height: 360 }, { readable: false });
    const shown = await canvasPicture(page);
    assert.ok(shown.width <= 640 && shown.height <= 360, `shown ${shown.width} x ${shown.height}`);
    // The pointer at a point of the page; the ring must form round the framebuffer pixel
    // shown there.
    const point = await pagePoint(page, 900, 300);
    await page.mouse.move(point.x, point.y, { steps: 4 });
    // The rectangles: off the centre the circles settle farther out than 200 px (their pull
    // grows with their distance from the origin), by up to 80 px here.
    const median = await ringSettles(page, 900, 300, 170, 230, [bodyColors[1]]);
    assert.ok(inRange(median, 170, 230), `median distance ${median}`);
    await page.close();
  });
});

const phone = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const landscape = { ...phone, width: 844, height: 390 };
const desktop = { width: 1400, height: 900, deviceScaleFactor: 1 };

// Where the page's own text and buttons are, and whether the page scrolls.
const layout = (page) => page.evaluate(() => {
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, shown: !e.hidden && r.width > 0 };
  };
  return {
    viewport: [window.innerWidth, window.innerHeight],
    scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
    canvas: box(document.getElementById('canvas')),
    buttons: [...document.querySelectorAll('#controls button')].map((b) => ({ label: b.textContent, ...box(b) })),
    says: document.getElementById('says').hidden ? null : document.getElementById('says').textContent,
  };
});

// The page's text, once it says `pattern`.
const pageSays = (page, pattern) => waitUntil(async () => {
  const { says } = await layout(page);
  return pattern.test(says ?? '') && says;
}, 10_000);

describe('the swarm at every size', () => {
  // The same picture scaled: the sketch's window is 1280 x 720 and the ring round the top-left
  // corner, where the bodies gather before any pointer event, is the same fraction of the
  // canvas's width; the framebuffer has at most the device pixels the canvas covers, and at
  // most 1280 x 720 times the ratio. The overlay reads where its glyphs are large enough;
  // elsewhere the page's own text says it.
  test('the sketch sees 1280 x 720 at every viewport and ratio, and the picture is the same scaled', async () => {
    const fractions = {};
    for (const [name, viewport] of Object.entries({ desktop, phone, 'desktop at ratio 2': { ...desktop, deviceScaleFactor: 2 } })) {
      const { page, log } = await openSwarm(viewport, { readable: false });
      const shown = await canvasPicture(page);
      const ratio = viewport.deviceScaleFactor;
      assert.deepEqual([shown.windowWidth, shown.windowHeight], [1280, 720], name);
      assert.ok(shown.framebufferWidth <= Math.min(Math.round(shown.width * ratio), 1280 * ratio) &&
                shown.framebufferHeight <= Math.min(Math.round(shown.height * ratio), 720 * ratio) &&
                shown.framebufferWidth >= Math.min(Math.round(shown.width * ratio), 1280 * ratio) - 1,
                `${name}: framebuffer ${shown.framebufferWidth} x ${shown.framebufferHeight} for ` +
                `${shown.width} x ${shown.height} CSS pixels at ratio ${ratio}`);
      const median = await settles(page, ({ picture }) => picture.medianDistance(bodyColors, 0, 0) / picture.width,
                                   (f) => inRange(f, 140 / 1280, 260 / 1280));
      fractions[name] = median;
      if (name === 'phone') {
        // Glyphs of 14 window pixels shown at 390 / 1280: the page says it instead.
        assert.ok(await pageSays(page, /^Circle: adds circles\nBlock: adds blocks\nTotal Bodies: 200\nTotal Joints: 0\nFPS: \d+\.\d$/),
                  `the page says ${(await layout(page)).says}`);
      } else {
        const scale = shown.framebufferWidth / 1280;
        const overlay = readOverlay((await canvasPicture(page)).picture, { scale });
        assert.equal(overlay[0], 'Press [c] for circles', `${name}: ${overlay}`);
        assert.equal(bodiesShown(overlay), 200, `${name}: ${overlay}`);
        const { buttons, says } = await layout(page);
        assert.ok(buttons.every((b) => !b.shown) && says === null, `${name}: the page shows its buttons or text`);
      }
      assert.deepEqual(log.errors, []);
      await page.close();
    }
    for (const name of ['phone', 'desktop at ratio 2']) {
      const off = fractions[name] / fractions.desktop;
      assert.ok(inRange(off, 0.85, 1.15), `the ring's share of the width: ${JSON.stringify(fractions)}`);
    }
  });

  // The phone either way up: everything on screen without scrolling, the canvas as wide as
  // the viewport in portrait with the buttons under it, beside it in landscape.
  for (const [name, viewport] of [['portrait', phone], ['landscape', landscape]]) {
    test(`on a phone in ${name} the canvas and the buttons fit the viewport`, async () => {
      const { page } = await openSwarm(viewport, { readable: false });
      const { viewport: [width, height], scroll, canvas, buttons } = await layout(page);
      assert.deepEqual(scroll, [width, height], 'the page scrolls');
      assert.deepEqual(buttons.map((b) => b.label), ['Circle', 'Block', 'Full screen']);
      for (const b of [canvas, ...buttons]) {
        assert.ok(b.shown && b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height,
                  `${JSON.stringify(b)} is not inside ${width} x ${height}`);
      }
      for (const b of buttons) {
        assert.ok(b.bottom - b.top >= 44 && b.right - b.left >= 44, `a small button ${JSON.stringify(b)}`);
        const clear = name === 'portrait' ? b.top >= canvas.bottom : b.left >= canvas.right;
        assert.ok(clear, `${JSON.stringify(b)} is not ${name === 'portrait' ? 'under' : 'beside'} the canvas ${JSON.stringify(canvas)}`);
      }
      if (name === 'portrait') assert.ok(Math.abs(canvas.right - canvas.left - width) < 1, 'not the full width');
      await page.close();
    });
  }
});

// The buttons on a phone, read from the page's text (the overlay is too small to read there)
// and the picture.
describe('the swarm on a phone', () => {
  let opened;
  beforeEach(async () => { opened = await openSwarm(phone, { readable: false }); });
  afterEach(async () => { await opened?.page.close(); });

  const buttonPoint = (page, label) => page.evaluate((label) => {
    const b = [...document.querySelectorAll('#controls button')].find((e) => e.textContent === label);
    const r = b.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, label);
  const tap = async (page, point) => (await touchAndHoldAt(page, point))();
  const count = async (page) => Number(/Total Bodies: (\d+)/.exec((await layout(page)).says ?? '')?.[1] ?? -1);

  // A tap on the canvas leaves the pointer there, and the ring round it; the circle appears
  // in the ring's empty middle before the swarm's push takes it out. Far from the corner, where
  // a finger mapped at the device pixel ratio instead of the window's scale lands 100 px off.
  test('a tap on Circle adds one circle where the finger last was, a held one repeats', async () => {
    const { page } = opened;
    const at = await pagePoint(page, 1100, 500);
    await tap(page, at);
    await ringSettles(page, 1100, 500, 170, 245);
    // The circles' pixels within 80 px of the point: how many, and their middle.
    const middle = ({ picture, windowWidth }) => {
      const s = picture.width / windowWidth;
      let n = 0, x = 0, y = 0;
      for (let py = Math.round(420 * s); py < Math.round(580 * s); ++py) {
        for (let px = Math.round(1020 * s); px < Math.round(1180 * s); ++px) {
          if (Math.hypot(px / s - 1100, py / s - 500) < 80 && picture.hexAt(px, py) === bodyColors[0]) {
            ++n, x += px / s, y += py / s;
          }
        }
      }
      return { n, off: n ? Math.hypot(x / n - 1100, y / n - 500) : 0 };
    };
    // The circles flung on their way to the ring pass through its middle a while.
    const clear = await waitUntil(async () => middle(await canvasPicture(page)).n === 0, 20_000);
    assert.ok(clear, 'circles in the ring\'s middle before the tap');
    await tap(page, await buttonPoint(page, 'Circle'));
    const seen = await waitUntil(async () => {
      const m = middle(await canvasPicture(page));
      return m.n > 0 && m;
    }, 3_000, 0);
    assert.ok(seen && seen.off < 40, `no circle appeared where the finger was: ${JSON.stringify(seen)}`);
    assert.ok(await waitUntil(async () => (await count(page)) === 201, 5_000), `bodies: ${await count(page)}`);
    await new Promise((done) => setTimeout(done, 1000));
    assert.equal(await count(page), 201, 'one tap added more than one');
    const lift = await touchAndHoldAt(page, await buttonPoint(page, 'Circle'));
    await new Promise((done) => setTimeout(done, 1500));
    await lift();
    // The page's text follows the count a few times a second.
    await new Promise((done) => setTimeout(done, 1000));
    const held = await count(page);
    assert.ok(held > 205, `bodies after holding Circle: ${held}`);
    await new Promise((done) => setTimeout(done, 1000));
    assert.equal(await count(page), held, 'it went on adding after the finger lifted');
  });

  // A keyboard (or a screen reader, which clicks) works the buttons too: Enter and Space on
  // the focused one.
  test('a tap on Block adds one block, and a held one repeats; Enter and Space press it', async () => {
    const { page } = opened;
    await tap(page, await buttonPoint(page, 'Block'));
    assert.ok(await waitUntil(async () => (await count(page)) === 201, 5_000), `bodies: ${await count(page)}`);
    await page.evaluate(() => [...document.querySelectorAll('#controls button')][1].focus());
    await page.keyboard.press('Enter');
    await page.keyboard.press('Space');
    assert.ok(await waitUntil(async () => (await count(page)) === 203, 5_000), `bodies: ${await count(page)}`);
    const lift = await touchAndHoldAt(page, await buttonPoint(page, 'Block'));
    await new Promise((done) => setTimeout(done, 1500));
    await lift();
    assert.ok(await waitUntil(async () => (await count(page)) > 207, 5_000), `bodies: ${await count(page)}`);
  });

  // The ring follows the finger on the canvas while another finger holds Circle.
  test('a finger may hold Circle while another moves the pointer', async () => {
    const { page } = opened;
    const button = await page.touchscreen.touchStart(...Object.values(await buttonPoint(page, 'Circle')));
    const point = await pagePoint(page, 900, 300);
    const finger = await page.touchscreen.touchStart(point.x, point.y);
    const target = await pagePoint(page, 400, 400);
    await finger.move(target.x, target.y);
    const quarters = await ringSettlesRound(page, target, [bodyColors[1]]);
    assert.ok(quarters.every((q) => q.count > 0), `quarters round the finger ${JSON.stringify(quarters)}`);
    assert.ok((await count(page)) > 205, `bodies: ${await count(page)}`);
    await finger.end();
    await button.end();
  });

  // Letterboxed in full screen: the landscape phone's screen is wider than 16:9.
  test('Full screen enters and leaves full screen; the sketch still sees 1280 x 720', async () => {
    const { page } = opened;
    await page.setViewport(landscape);
    // The page lays itself out anew on the resize that follows.
    assert.ok(await waitUntil(async () => {
      const { canvas, buttons } = await layout(page);
      return buttons[2].left >= canvas.right;
    }, 5_000), 'the buttons are not beside the canvas');
    await tap(page, await buttonPoint(page, 'Full screen'));
    assert.ok(await waitUntil(() => isFullscreen(page), 10_000), 'not full screen');
    // As large as the screen holds beside the buttons, with no status line under it.
    const free = async () => 844 - (await page.$eval('#side', (e) => e.getBoundingClientRect().width));
    const full = await waitUntil(async () => {
      const c = await canvasPicture(page);
      return Math.max(c.width / (await free()), c.height / 390) > 0.99 && c;
    }, 10_000);
    assert.ok(full, `the canvas in full screen: ${JSON.stringify(await canvasPicture(page))}, ${await free()} px free`);
    assert.deepEqual([full.windowWidth, full.windowHeight], [1280, 720]);
    assert.ok(Math.abs(full.width / full.height - 16 / 9) < 0.01, `shown ${full.width} x ${full.height}`);
    const { buttons } = await layout(page);
    assert.ok(buttons.every((b) => b.shown && b.right <= 844 && b.bottom <= 390), 'the buttons are not on the screen');
    await tap(page, await buttonPoint(page, 'Full screen'));
    assert.ok(await waitUntil(async () => !(await isFullscreen(page)), 10_000), 'still full screen');
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
  });
});

describe('the swarm without WebGL', () => {
  test('the status line says so and nothing is left throwing', async () => {
    await withoutWebGL(server.url + 'swarm.html', async ({ page, log }) => {
      assert.equal(await statusText(page),
                   'This browser gave the page no WebGL, so the swarm cannot be drawn.');
      await waitForLine(log, /WebGL/);
      assert.ok(log.lines.some((l) => l.type === 'error' && /WebGL/.test(l.text)));
      await new Promise((done) => setTimeout(done, 500));
      assert.deepEqual(log.errors, []);
    });
  });
});
