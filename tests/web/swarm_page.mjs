// What the tests of the sketch on its page share: the page's server and browser, the page
// opened and running, and waits on what its picture shows (window pixels throughout).
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { buildDir, canvasPicture, launch, openPage, serve, waitForState, waitUntil } from './harness.mjs';
import { readOverlay } from './overlay.mjs';

export const folder = join(buildDir, 'site');
export const background = 0xfdefc2;
export const bodyColors = [0xf6c738, 0xbf2545]; // circles, rectangles
export const worldCreated = '[notice ] PhysicsWorld:: - world created -';

// The page's server and one browser for a test file's tests: started before them, closed after.
export function useSwarmPage() {
  const session = {};
  before(async () => {
    assert.ok(existsSync(join(folder, 'swarm.js')), `no web build of the sketch in ${folder}`);
    session.server = await serve(folder);
    session.browser = await launch();
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.close();
  });
  return session;
}

// The page opened and running, with its overlay readable at least once. Scaled down to fit
// a small viewport the overlay's glyphs are no longer whole pixels: `readable` false skips it.
export async function openSwarm(session, viewport, { readable = true } = {}) {
  const opened = await openPage(session.browser, session.server.url, viewport);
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

// The most framebuffer pixels the page gives a window pixel at device pixel ratio `ratio`:
// more no longer show. The one place the tests state the page's cap: two, 2560 x 1440 for the
// 1280 x 720 window.
export const framebufferCap = (ratio) => Math.min(ratio, 2);

// Checks that the framebuffer of a canvas shown as `shown` (canvasPicture) at `ratio` has the
// device pixels the picture covers, never more, and never more than the cap allows: within a
// pixel of the smaller of the two, in the window's aspect.
export function assertFramebuffer(shown, ratio, name) {
  const picture = Math.min(shown.width, (shown.height * shown.windowWidth) / shown.windowHeight);
  const scale = Math.min((picture * ratio) / shown.windowWidth, framebufferCap(ratio));
  const want = [shown.windowWidth * scale, shown.windowHeight * scale];
  const has = [shown.framebufferWidth, shown.framebufferHeight];
  assert.ok(has.every((n, i) => n <= Math.round(want[i]) && n >= Math.round(want[i]) - 1) &&
            has[0] <= Math.round(shown.width * ratio) && has[1] <= Math.round(shown.height * ratio),
            `${name}: framebuffer ${has.join(' x ')} for ${shown.width} x ${shown.height} CSS ` +
            `pixels at ratio ${ratio}, where ${want.map(Math.round).join(' x ')} is wanted`);
}

// The page fills the screen with the canvas and its controls.
export const isFullscreen = (page) => page.evaluate(
    () => document.fullscreenElement?.contains(document.getElementById('canvas')) ?? false);
export const viewportSize = (page) => page.evaluate(() => [window.innerWidth, window.innerHeight]);

// Polls the canvas's picture until what `measure` reads of it passes `ok` and has stopped
// moving: the pictures of the last 150 of the program's frames, each at least `apart` frames
// after the one before, all pass, and their `scalar` values (the measure itself by default)
// lie within 4 % of each other. The world takes one step a frame, so this is counted in
// frames, not in time: 150 frames are 2.5 s of the world's, longer than the swarm dwells in
// one place on its way in (it overshoots a ring by some 15 % for about 50 frames, then falls
// short by some 5 % for about 120), however few frames a second a busy machine draws. Throws,
// with the last value, once the program has run 3,600 frames (a minute of its world) without
// settling, or has drawn no frame for 30 s. Returns the last measure.
export async function settles(page, measure, ok, scalar = (value) => value, apart = 15) {
  const span = 150;
  const budget = 3600;
  const seen = []; // { frame, value } of the pictures that passed, in a row
  const framesRun = () => page.evaluate(() => window.framesRun);
  const first = await framesRun();
  let last;
  let drawn = { frame: first, at: Date.now() };
  for (;;) {
    const frame = await framesRun();
    if (frame !== drawn.frame) drawn = { frame, at: Date.now() };
    if (frame - first > budget || Date.now() - drawn.at > 30_000) {
      throw new Error(`no settled value after ${frame - first} frames; the last ` +
                      `${JSON.stringify(seen.map((s) => s.value))}, measured ${JSON.stringify(last)}`);
    }
    if (seen.length === 0 || frame - seen[seen.length - 1].frame >= apart) {
      last = measure(await canvasPicture(page));
      if (!ok(last)) {
        seen.length = 0;
      } else {
        seen.push({ frame, value: scalar(last) });
        // The pictures of the last `span` frames, and the one before them.
        while (seen.length > 2 && frame - seen[1].frame >= span) seen.shift();
        const values = seen.map((s) => s.value);
        if (frame - seen[0].frame >= span && Math.max(...values) <= 1.04 * Math.min(...values)) {
          return last;
        }
      }
    }
    await new Promise((done) => setTimeout(done, 100));
  }
}

export const inRange = (v, low, high) => v >= low && v <= high;

// Waits until the bodies' median distance from window pixel (x, y) lies in [low, high] and
// has stopped moving (settles); returns the last median, in window pixels. `colors` picks the
// bodies.
export function ringSettles(page, x, y, low, high, colors = bodyColors) {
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
export function ringSettlesRound(page, point, colors) {
  return settles(page, ({ picture, left, top, width, height }) => picture.sectors(
      colors, ((point.x - left) * picture.width) / width, ((point.y - top) * picture.height) / height),
  (quarters) => {
    const total = quarters.reduce((n, q) => n + q.count, 0);
    const medians = quarters.map((q) => q.median);
    return total > 0 && quarters.every((q) => q.count >= total / 40) &&
           Math.max(...medians) <= 1.3 * Math.min(...medians);
  }, (quarters) => quarters.reduce((sum, q) => sum + q.median, 0));
}
