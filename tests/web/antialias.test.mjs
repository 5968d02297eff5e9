// The page's WebGL context follows the sketch's antialiasing (tests/web/antialias): a sketch
// that switches it off in its setup gets a context without samples, and one that switches it
// on again later gets samples where the page multisamples at all (below two device pixels to
// the CSS pixel). Each frame the browser calls is read back as it ends, from the canvas that
// is on the page then: what the frame asked for (its text says whether antialiasing was on)
// against the context that drew it, and the disc it drew, so that a frame shown without its
// picture (a flash) is seen.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  buildDir, hex, launch, openPage, pressKeys, serve, touchAndHold, waitForState, waitUntil,
} from './harness.mjs';

const folder = join(buildDir, 'tests', 'web', 'antialias');
const background = 0xfdefc2;
const disc = 0xbf2545;

// Runs in the page before its scripts: once the program runs, a record of every frame it drew,
// read as the frame's callback returns; and every state the page's status went through.
function watchFrames() {
  window.seen = [];
  window.states = [];
  new MutationObserver(() => window.states.push(document.body.dataset.state))
    .observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    const start = performance.now();
    callback(time);
    const ms = performance.now() - start;
    if (document.body.dataset.state !== 'running') return;
    const canvas = document.getElementById('canvas');
    const gl = canvas.getContext('webgl'); // the program's: the one the canvas was made with
    const centre = new Uint8Array(4);
    gl.readPixels(gl.drawingBufferWidth >> 1, gl.drawingBufferHeight >> 1, 1, 1, gl.RGBA,
                  gl.UNSIGNED_BYTE, centre);
    window.seen.push({
      ms,
      text: window.Module.stageBitmapText().text,
      samples: gl.getParameter(gl.SAMPLES),
      antialias: gl.getContextAttributes().antialias,
      centre: (centre[0] << 16) | (centre[1] << 8) | centre[2],
      canvases: document.querySelectorAll('canvas').length,
    });
    if (window.edgesWanted) {
      window.edgesWanted = false;
      window.edges = edgeColors(gl);
    }
  });
  // The colours along the disc's edge in the framebuffer, as the frame drew it (the picture on
  // screen is scaled by the browser where the framebuffer stops growing, which blends edges
  // of its own): on a ring of pixels round the disc's, three either side.
  function edgeColors(gl) {
    const width = gl.drawingBufferWidth, height = gl.drawingBufferHeight;
    const pixels = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    const colors = new Set();
    const scale = width / 1280;
    for (let turn = 0; turn < 720; ++turn) {
      const angle = (turn * Math.PI) / 360;
      for (let d = -3; d <= 3; ++d) {
        const r = 200 * scale + d;
        const x = Math.round(640 * scale + r * Math.cos(angle));
        const y = Math.round(360 * scale + r * Math.sin(angle));
        const i = (y * width + x) * 4;
        colors.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
      }
    }
    return [...colors];
  }
}

// The colours along the disc's edge as the next frame draws it.
async function edgeColors(page) {
  await page.evaluate(() => { window.edges = undefined; window.edgesWanted = true; });
  await waitUntil(() => page.evaluate(() => window.edges !== undefined), 20_000, 50);
  return new Set(await page.evaluate(() => window.edges));
}

const frames = (page) => page.evaluate(() => window.seen.length);

// Presses `key` and waits until ten frames more have been drawn with the text it leads to.
async function switchBy(page, key, text) {
  const from = await frames(page);
  await pressKeys(page, [key]);
  const drawn = await waitUntil(() => page.evaluate((from, text) =>
    window.seen.slice(from).filter((f) => f.text === text).length >= 10, from, text), 60_000);
  assert.ok(drawn, `after ${key}, no frames with "${text}"`);
}

describe('the page\'s context and the sketch\'s antialiasing', () => {
  let server;
  let browser;
  before(async () => {
    assert.ok(existsSync(join(folder, 'swarm.js')), `no build of the antialiasing sketch in ${folder}`);
    server = await serve(folder);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  for (const [ratio, multisamples] of [[1, true], [1.5, true], [2, false], [3, false]]) {
    test(`at ratio ${ratio}: none after setup, ${multisamples ? 'samples' : 'still none'} once the sketch turns it on`, async (t) => {
      const { page, log } = await openPage(browser, server.url, { width: 1400, height: 900, deviceScaleFactor: ratio }, watchFrames);
      await waitForState(page, 'running');
      await waitUntil(async () => (await frames(page)) >= 10, 60_000);
      const first = await page.evaluate(() => window.seen.at(-1));
      assert.deepEqual([first.samples, first.antialias, first.text], [0, false, 'antialiasing off']);
      assert.deepEqual([...await edgeColors(page)].sort().map(hex),
                       [disc, background].sort().map(hex), 'edges drawn hard after setup');

      await switchBy(page, 'a', 'antialiasing on'); // between frames, as a key comes
      const edges = await edgeColors(page);
      if (multisamples) {
        assert.ok(edges.size > 4, `a smoothed edge has colours between the two: ${[...edges].map(hex)}`);
      } else {
        assert.equal(edges.size, 2, `edges stay hard: ${[...edges].map(hex)}`);
      }
      await switchBy(page, 'u', 'antialiasing off'); // in the sketch's update
      await switchBy(page, 'u', 'antialiasing on');
      // Toggled again and again, a frame apart or less: the last switch holds.
      for (let i = 0; i < 15; ++i) await pressKeys(page, ['a', 'u']);
      await switchBy(page, 'a', 'antialiasing off');

      const seen = await page.evaluate(() => window.seen);
      for (const [i, f] of seen.entries()) {
        const on = f.text === 'antialiasing on';
        const want = { samples: on && multisamples, antialias: on && multisamples, centre: disc, canvases: 1 };
        const got = { samples: f.samples > 0, antialias: f.antialias, centre: f.centre, canvases: f.canvases };
        assert.deepEqual(got, want, `frame ${i} of ${seen.length}, drawn with "${f.text.trim()}"`);
      }
      // One picture throughout: no second "Loading", no context lost on the way.
      assert.deepEqual(await page.evaluate(() => window.states), ['loading', 'running']);
      // Nor a word from the browser or stage of WebGL (too many contexts, say); the site's own
      // files the sketch's folder lacks (the service worker, the icons) are not asked about, nor
      // the stall that this test's own reading back causes.
      assert.deepEqual(log.lines.filter((l) => l.type !== 'log' && /webgl|context|stage/i.test(l.text) &&
                                        !/stall due to ReadPixels/.test(l.text)), []);
      assert.deepEqual(log.errors, []);

      // The canvas on the page is the one the keys were typed at, and is watched as that was:
      // laid out smaller by the page (its controls beside it, say) with no resize of the
      // window, it gets a framebuffer of the pixels it covers.
      assert.ok(await page.evaluate(() => document.activeElement === document.getElementById('canvas')),
                'the focus did not move to the new canvas');
      await page.evaluate(() => {
        document.documentElement.style.setProperty('--canvas-width', '640px');
        document.documentElement.style.setProperty('--canvas-height', '360px');
      });
      assert.ok(await waitUntil(() => page.evaluate((want) => document.getElementById('canvas').width === want,
                                                    Math.round(640 * ratio)), 20_000),
                `the framebuffer did not follow the canvas: ${await page.evaluate(() => document.getElementById('canvas').width)}`);

      // What a switch costs: the frames drawn by a context other than the frame before's.
      const switches = seen.filter((f, i) => i > 0 && f.samples !== seen[i - 1].samples).map((f) => f.ms);
      const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)] ?? NaN;
      t.diagnostic(`ratio ${ratio}: ${switches.length} switches, frame with a switch ${median(switches).toFixed(1)} ms ` +
                   `(median), without ${median(seen.map((f) => f.ms)).toFixed(1)} ms`);
      await page.close();
    });
  }

  // The ratio is read before each frame too: a page zoomed or moved to a denser screen past two
  // device pixels to the CSS pixel drops its samples, and gets them back below.
  test('a ratio that crosses 2 while the sketch runs switches the samples off and on again', async () => {
    const viewport = { width: 1400, height: 900, deviceScaleFactor: 1 };
    const { page, log } = await openPage(browser, server.url, viewport, watchFrames);
    await waitForState(page, 'running');
    await switchBy(page, 'a', 'antialiasing on');
    const samplesAt = async (ratio) => {
      await page.setViewport({ ...viewport, deviceScaleFactor: ratio });
      const from = await frames(page);
      assert.ok(await waitUntil(() => page.evaluate((from) => window.seen.length > from + 10, from), 60_000));
      return page.evaluate(() => window.seen.at(-1).samples);
    };
    assert.equal(await samplesAt(2), 0, 'at ratio 2');
    assert.ok(await samplesAt(1) > 0, 'back at ratio 1');
    assert.deepEqual(await page.evaluate(() => window.states), ['loading', 'running']);
    assert.deepEqual(log.errors, []);
    await page.close();
  });

  // A browser may refuse a context: the old canvas stays, with its context and its picture,
  // said once, and the same context is not asked for again at every frame, nor when the
  // sketch asks for it again later. The window's first context is always given; then every
  // one without samples, or every one with them, is refused.
  for (const [refused, keys, samples, said] of [
    ['without samples', ['a', 'a'], true, /no WebGL context without multisampling; edges stay smoothed$/],
    ['with samples', ['a', 'a', 'a'], false, /no multisampled WebGL context; edges stay hard$/],
  ]) {
    test(`a context ${refused} that the browser refuses leaves the canvas as it was, said once`, async () => {
      const refuse = (antialias) => {
        const get = HTMLCanvasElement.prototype.getContext;
        let made = 0;
        HTMLCanvasElement.prototype.getContext = function (type, attributes) {
          const first = attributes && ++made === 1;
          return attributes && !first && attributes.antialias === antialias ? null : get.call(this, type, attributes);
        };
      };
      const { page, log } = await openPage(browser, server.url, { width: 1400, height: 900, deviceScaleFactor: 1 },
                                           `(${watchFrames})(); (${refuse})(${refused === 'with samples'});`);
      await waitForState(page, 'running');
      for (const [i, key] of keys.entries()) {
        await switchBy(page, key, i % 2 ? 'antialiasing off' : 'antialiasing on');
      }
      const seen = await page.evaluate(() => window.seen);
      // Setup's switch away from the window's samples is refused, or given and the sketch's
      // switch back to them refused: either way one multisampling throughout from then on.
      const after = seen.slice(-30);
      assert.ok(after.every((f) => (f.samples > 0) === samples && f.centre === disc && f.canvases === 1),
                JSON.stringify(after.at(-1)));
      const lines = log.lines.filter((l) => /WebGL context/.test(l.text));
      assert.equal(lines.length, 1, JSON.stringify(lines));
      assert.match(lines[0].text, said);
      assert.deepEqual(log.errors, []);
      await page.close();
    });
  }

  // A finger's moves and lifting stay with the element it touched: the switch waits until it
  // is lifted, then comes at the next frame.
  test('a finger on the canvas holds the switch until it is lifted', async () => {
    const { page, log } = await openPage(browser, server.url, { width: 1400, height: 900, deviceScaleFactor: 1, hasTouch: true }, watchFrames);
    await waitForState(page, 'running');
    const lift = await touchAndHold(page, 640, 360);
    await switchBy(page, 'a', 'antialiasing on');
    const held = await page.evaluate(() => window.seen.at(-1));
    assert.deepEqual([held.samples, held.text], [0, 'antialiasing on'], 'switched under the finger');
    await lift();
    const from = await frames(page);
    assert.ok(await waitUntil(() => page.evaluate((from) => window.seen.length > from + 10, from), 60_000));
    assert.ok(await page.evaluate(() => window.seen.at(-1).samples) > 0, 'not switched once the finger is lifted');
    assert.deepEqual(log.errors, []);
    await page.close();
  });
});
