// The page's figures, in headless Chromium on 127.0.0.1 (not a test): what a browser
// downloads (page, script, WebAssembly) plain and gzipped, the time from opening the page to
// its first drawn frame, and at 200 bodies and again once the swarm is grown to 1,000: the
// frame rate the overlay reads, the WebGL draw calls per frame and the time per frame.
// Needs the web build (build-web/app, or SWARM_WEB_BUILD_DIR) and tests/web's npm packages.
// Run: node bench/web_page.mjs (scripts/bench.sh --web runs it).
//
// The times per frame, medians over the frames of a few seconds:
//   draw    (also as a mean) the sketch's draw and the renderer's flush on the main thread, as the program
//           times it (Module.stageLastDrawMs): the WebGL calls issued, not their pixels;
//   frame   the whole frame the browser calls (update, physics and draw), timed around it;
//   +finish that frame followed by gl.finish(), which waits until SwiftShader has drawn it:
//           an upper bound on what drawing costs, sampled apart since it slows the page.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { buildDir, canvasPicture, launch, movePointer, openPage, pressKeys, serve, waitForState,
         waitUntil } from '../tests/web/harness.mjs';
import { bodiesShown, frameRateShown, readOverlay } from '../tests/web/overlay.mjs';

const folder = join(buildDir, 'app');
const runs = 3;
const grownTo = 1000;
const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kB = (bytes) => (bytes / 1024).toFixed(1).padStart(8);
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

let plain = 0, packed = 0;
console.log('Download, kB      plain  gzipped');
for (const name of ['swarm.html', 'swarm.js', 'swarm.wasm']) {
  const bytes = readFileSync(join(folder, name));
  const zipped = gzipSync(bytes, { level: 9 }).length;
  plain += bytes.length;
  packed += zipped;
  console.log(`  ${name.padEnd(12)} ${kB(bytes.length)} ${kB(zipped)}`);
}
console.log(`  ${'total'.padEnd(12)} ${kB(plain)} ${kB(packed)}`);

// Runs in the page before its scripts: the moment the program says its first frame is drawn,
// and, while window.frames is an array, one record per frame the browser calls.
function prepare() {
  new MutationObserver(() => {
    if (document.body?.dataset.state === 'running' && window.firstFrameAt === undefined) {
      window.firstFrameAt = performance.now(); // from the start of the navigation
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  window.frames = null;
  window.finishFrames = false;
  const draw = WebGLRenderingContext.prototype.drawArrays;
  WebGLRenderingContext.prototype.drawArrays = function (...args) {
    window.gl = this; // the program's context, for gl.finish()
    return draw.apply(this, args);
  };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    if (!window.frames) return callback(time);
    const calls = window.drawCalls;
    const start = performance.now();
    callback(time);
    if (window.finishFrames) window.gl?.finish();
    const end = performance.now();
    // Only the program's frames draw; other callbacks (none expected) are left out.
    if (window.drawCalls > calls) {
      window.frames.push({ calls: window.drawCalls - calls, frame: end - start,
                           draw: Module.stageLastDrawMs() });
    }
  });
}

// Frames for `ms`, with or without gl.finish() after each.
async function sampleFrames(page, ms, finish) {
  await page.evaluate((finish) => { window.finishFrames = finish; window.frames = []; }, finish);
  await pause(ms);
  return page.evaluate(() => {
    const taken = window.frames;
    window.frames = null;
    window.finishFrames = false;
    return taken;
  });
}

// The overlay's rate (it settles on the last two seconds once those have passed), then the
// frames' figures.
async function measure(page) {
  await pause(4000);
  const fps = frameRateShown(readOverlay((await canvasPicture(page)).picture));
  const plainFrames = await sampleFrames(page, 3000, false);
  const finished = await sampleFrames(page, 2000, true);
  return {
    fps,
    frames: plainFrames.length,
    calls: median(plainFrames.map((f) => f.calls)),
    draw: median(plainFrames.map((f) => f.draw)),
    // The browser's clock counts in steps of 0.1 ms, with jitter: the mean resolves less.
    drawMean: mean(plainFrames.map((f) => f.draw)),
    frame: median(plainFrames.map((f) => f.frame)),
    finish: median(finished.map((f) => f.frame)),
  };
}

const server = await serve(folder);
const browser = await launch();
const firstFrame = [];
const at = { 200: [], [grownTo]: [] };
const loads = [load()];
try {
  for (let run = 0; run < runs; ++run) {
    const { page } = await openPage(browser, server.url + 'swarm.html', {}, prepare);
    await waitForState(page, 'running');
    firstFrame.push(await page.evaluate(() => window.firstFrameAt));
    await movePointer(page, 900, 400); // new bodies come at the pointer
    at[200].push(await measure(page));
    const keys = Array.from({ length: grownTo - 200 }, (_, i) => (i % 2 ? 'b' : 'c'));
    await pressKeys(page, keys);
    const grown = await waitUntil(async () => bodiesShown(readOverlay((await canvasPicture(page)).picture)) === grownTo,
                                  60_000, 500);
    if (!grown) throw new Error(`the overlay never read ${grownTo} bodies`);
    at[grownTo].push(await measure(page));
    loads.push(load());
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(`\nOpening the page to its first frame: median ${median(firstFrame).toFixed(0)} ms ` +
            `over ${runs} loads (${firstFrame.map((t) => t.toFixed(0)).join(', ')})`);
const list = (values, digits) => values.map((v) => v.toFixed(digits)).join(', ');
const row = (label, values, digits) =>
  `  ${label.padEnd(24)} ${median(values).toFixed(digits).padStart(7)}   (${list(values, digits)})`;
for (const bodies of [200, grownTo]) {
  const m = at[bodies];
  console.log(`\nAt ${bodies} bodies, medians over ${runs} loads (each load's median in brackets):`);
  console.log(row('overlay FPS', m.map((r) => r.fps), 1));
  console.log(row('WebGL draw calls/frame', m.map((r) => r.calls), 0));
  console.log(row('draw, ms/frame', m.map((r) => r.draw), 2));
  console.log(row('draw, mean ms/frame', m.map((r) => r.drawMean), 3));
  console.log(row('frame, ms', m.map((r) => r.frame), 2));
  console.log(row('frame + finish, ms', m.map((r) => r.finish), 2));
  console.log(`  frames sampled per load: ${m.map((r) => r.frames).join(', ')}`);
}
console.log(`\nLoad average (1, 5, 15 min) at the start and after each load: ${loads.join(' | ')}`);
