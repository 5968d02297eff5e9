// The sketch on its page in headless Chromium: the same behaviour as on the desktop, read
// from the picture the way the desktop end-to-end tests read it. Needs the web build of the
// sketch (build-web/app/swarm.js, configured with SWARM_WEB_APP=ON). Run: npm run test:swarm.
//
// What these tests expect of the program beyond the page's seam (web/swarm.html):
// Module.swarmSetLogLevel(level) sets stage's log threshold (0 verbose) from JavaScript.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, beforeEach, afterEach, describe, test } from 'node:test';
import {
  buildDir, canvasPicture, drawCalls, launch, movePointer, openPage, pagePoint, pressKeys, serve,
  statusText, touchAndHold, waitForLine, waitForState, waitUntil, withoutWebGL,
} from './harness.mjs';
import { readOverlay } from './overlay.mjs';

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

// The page opened and running, with its overlay readable at least once.
async function openSwarm(viewport) {
  const opened = await openPage(browser, server.url + 'swarm.html', viewport);
  await waitForState(opened.page, 'running');
  opened.overlay = async () => readOverlay((await canvasPicture(opened.page)).picture);
  const first = await waitUntil(async () => {
    const o = await opened.overlay();
    return o[0] === 'Press [c] for circles' && o;
  });
  assert.ok(first, 'the overlay never read');
  return opened;
}

const bodiesShown = (overlay) => Number((/^Total Bodies: (\d+)$/.exec(overlay[2] ?? '') ?? [])[1] ?? -1);

// Polls the picture until the bodies' median distance from framebuffer pixel (x, y) lies in
// [low, high]; returns the last median, in framebuffer pixels.
async function ringSettles(page, x, y, low, high) {
  let last = 0;
  await waitUntil(async () => {
    const { picture, framebufferWidth } = await canvasPicture(page);
    const s = picture.width / framebufferWidth; // the picture is of the canvas as shown
    last = picture.medianDistance(bodyColors, x * s, y * s) / s;
    return last >= low && last <= high;
  });
  return last;
}

const inRange = (v, low, high) => v >= low && v <= high;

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
    const { width, height, framebufferWidth, framebufferHeight } = await canvasPicture(page);
    assert.deepEqual([width, height, framebufferWidth, framebufferHeight], [1280, 720, 1280, 720]);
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
    let median = await ringSettles(page, 640, 360, 170, 230);
    assert.ok(inRange(median, 170, 230), `median distance ${median}`);
    await page.mouse.down();
    median = await ringSettles(page, 640, 360, 260, 330);
    assert.ok(inRange(median, 260, 330), `median distance with the button held ${median}`);
    await page.mouse.up();
    median = await ringSettles(page, 640, 360, 170, 230);
    assert.ok(inRange(median, 170, 230), `median distance after the release ${median}`);
  });

  test('20 c and 20 b add 40 bodies; upper case and other keys add none', async () => {
    const { page } = opened;
    await movePointer(page, 900, 400);
    await pressKeys(page, [...Array(20).fill('c'), ...Array(20).fill('b')]);
    const grown = await waitUntil(async () => bodiesShown(await opened.overlay()) === 240, 10_000);
    assert.ok(grown, `bodies shown: ${bodiesShown(await opened.overlay())}`);
    await page.keyboard.down('Shift');
    await pressKeys(page, ['C', 'B']);
    await page.keyboard.up('Shift');
    await pressKeys(page, ['x', '1', 'Enter', 'Space']);
    await new Promise((done) => setTimeout(done, 500));
    const overlay = await opened.overlay();
    assert.equal(overlay[2], 'Total Bodies: 240');
    assert.equal(overlay[3], 'Total Joints: 0');
  });

  test('t fills the screen and t again gives back 1280 x 720', async () => {
    const { page } = opened;
    const screen = await page.evaluate(() => [window.screen.width, window.screen.height]);
    await pressKeys(page, ['t']);
    const full = await waitUntil(() => page.evaluate(() => document.fullscreenElement !== null), 10_000);
    assert.ok(full, 'no element went full screen');
    const filled = await waitUntil(async () => {
      const c = await canvasPicture(page);
      return c.width === screen[0] && c.height === screen[1] && c;
    }, 10_000);
    assert.ok(filled, `the canvas does not fill the ${screen[0]} x ${screen[1]} screen`);
    assert.equal(bodiesShown(readOverlay(filled.picture)), 200);
    await pressKeys(page, ['t']);
    const back = await waitUntil(async () => {
      const c = await canvasPicture(page);
      return c.width === 1280 && c.height === 720 && c.framebufferWidth === 1280 && c;
    }, 10_000);
    assert.ok(back, 'the canvas is not 1280 x 720 again');
    assert.equal(await page.evaluate(() => document.fullscreenElement), null);
  });

  test('Escape ends it: the status line, a release line per body, then no more frames', async () => {
    const { page, log } = opened;
    await page.evaluate(() => Module.swarmSetLogLevel(0));
    await pressKeys(page, ['Escape']);
    await waitForState(page, 'ended');
    assert.equal(await statusText(page), 'The toy has ended; reload the page to start it again.');
    const releases = log.lines.filter((l) => /^\[verbose\] ~PhysicsShape\(/.test(l.text));
    assert.equal(releases.length, 200);
    const draws = await drawCalls(page);
    await new Promise((done) => setTimeout(done, 500));
    assert.equal(await drawCalls(page), draws, 'frames were drawn after the end');
    assert.deepEqual(log.errors, []);
  });
});

describe('the swarm on a touch screen and in a small viewport', () => {
  test('a finger held on the canvas rings the bodies at about 300 px round it', async () => {
    const { page, log } = await openSwarm({ hasTouch: true, isMobile: false });
    const lift = await touchAndHold(page, 640, 360);
    const median = await ringSettles(page, 640, 360, 260, 330);
    assert.ok(inRange(median, 260, 330), `median distance with the finger down ${median}`);
    await lift();
    assert.deepEqual(log.errors, []);
    await page.close();
  });

  test('in a 640 x 360 viewport the scaled canvas rings the pointer where it is on screen', async () => {
    const { page } = await openSwarm({ width: 640, height: 360 });
    const shown = await canvasPicture(page);
    assert.ok(shown.width <= 640 && shown.height <= 360, `shown ${shown.width} x ${shown.height}`);
    // The pointer at a point of the page; the ring must form round the framebuffer pixel
    // shown there.
    const point = await pagePoint(page, 900, 300);
    await page.mouse.move(point.x, point.y, { steps: 4 });
    const median = await ringSettles(page, 900, 300, 170, 230);
    assert.ok(inRange(median, 170, 230), `median distance ${median}`);
    await page.close();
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
