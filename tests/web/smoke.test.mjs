// The web toolchain end to end: the smoke program (tests/web/smoke), built by the project's
// CMake with emcc against Box2D and GLU's tessellator from their Debian sources, on the
// project's own page, in headless Chromium with WebGL 1.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  buildDir, canvasPicture, hex, launch, near, openPage, serve, statusText, waitForLine,
  waitForState, withoutWebGL,
} from './harness.mjs';

const folder = join(buildDir, 'tests', 'web', 'smoke');
const background = 0xfdefc2;
const triangle = 0x0080ff; // the shader's (0, 0.5, 1)

describe('the smoke program on the page', () => {
  let server;
  let browser;
  before(async () => {
    assert.ok(existsSync(join(folder, 'swarm.js')), `no smoke build in ${folder}`);
    server = await serve(folder);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('steps a Box2D world, draws in WebGL 1 and logs no error', async () => {
    const { page, log } = await openPage(browser, server.url);
    const line = await waitForLine(log, /^smoke: /);
    assert.equal(line.type, 'log');
    assert.match(line.text,
                 /^smoke: Box2D world with 1 body, at x = 0\.10 m after one step; OpenGL ES 2\.0 \(WebGL 1\.0.*\); 3 triangle vertices$/);
    await waitForState(page, 'running');
    assert.equal(await statusText(page), 'The swarm is running.');
    assert.deepEqual(log.lines.filter((l) => l.type === 'error' || l.type === 'warn'), []);
    assert.deepEqual(log.errors, []);
    await page.close();
  });

  test('draws the triangle over the background on a 1280 x 720 canvas', async () => {
    const { page, log } = await openPage(browser, server.url);
    await waitForLine(log, /^smoke: /);
    await waitForState(page, 'running');
    const { width, height, framebufferWidth, framebufferHeight, picture } = await canvasPicture(page);
    assert.deepEqual([width, height, framebufferWidth, framebufferHeight], [1280, 720, 1280, 720]);
    assert.deepEqual([picture.width, picture.height], [1280, 720]);
    // The triangle's corners are (440, 560), (840, 560) and (640, 160).
    const cases = [
      [640, 400, triangle], [460, 555, triangle], [820, 555, triangle], [640, 170, triangle],
      [0, 0, background], [1279, 719, background], [1279, 0, background], [0, 719, background],
      [640, 570, background], [540, 200, background], [740, 200, background],
    ];
    for (const [x, y, want] of cases) {
      const got = picture.hexAt(x, y);
      assert.ok(near(got, want), `at (${x}, ${y}): ${hex(got)}, want ${hex(want)}`);
    }
    await page.close();
  });

  // Tall enough for the page's text under a canvas as wide as the viewport.
  test('a viewport smaller than the canvas shows all of it, in the same aspect', async () => {
    const { page, log } = await openPage(browser, server.url, { width: 640, height: 500 });
    await waitForLine(log, /^smoke: /);
    const { width, height, left, framebufferWidth, picture } = await canvasPicture(page);
    assert.ok(width <= 640 && height <= 500 - 20, `shown ${width} x ${height}`);
    assert.ok(Math.abs(width / height - 16 / 9) < 0.01, `shown ${width} x ${height}`);
    assert.ok(width >= 600, `shown ${width} x ${height}: smaller than it needs to be`);
    assert.ok(left >= 0 && left + width <= 640);
    assert.equal(framebufferWidth, 1280);
    // The triangle's middle is still drawn where it is in the scaled picture.
    const s = picture.width / 1280;
    assert.ok(near(picture.hexAt(Math.round(640 * s), Math.round(400 * s)), triangle));
    assert.ok(near(picture.hexAt(2, 2), background));
    await page.close();
  });
});

describe('the page without WebGL', () => {
  test('says so in the status line, logs it and throws nothing', async () => {
    const server = await serve(folder);
    try {
      await withoutWebGL(server.url, async ({ page, log }) => {
        assert.equal(await statusText(page),
                     'This browser gave the page no WebGL, so the swarm cannot be drawn.');
        const line = await waitForLine(log, /^smoke: no WebGL context$/);
        assert.equal(line.type, 'error');
        assert.deepEqual(log.errors, []);
      });
    } finally {
      await server.close();
    }
  });
});
