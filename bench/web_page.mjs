// The page's figures, in headless Chromium on 127.0.0.1 (not a test): what a browser
// downloads (page, script, WebAssembly) plain and gzipped, then a table of viewports, a
// phone held upright and on its side (emulated: a mobile viewport with touch) and a desktop
// window at two pixel ratios. For each: the framebuffer the page gives the canvas, the time
// from opening the page to its first drawn frame, and at 200 bodies and again once the swarm
// is grown to 1,000 the frame rate, the WebGL draw calls per frame and the time per frame.
// Needs the web build (build-web/app, or SWARM_WEB_BUILD_DIR) and tests/web's npm packages.
// Run: node bench/web_page.mjs [loads per viewport, 3] (scripts/bench.sh --web runs it).
//
// The loads take turns through the viewports, so that a busy moment of the machine falls on
// one load of each rather than on one viewport. The figures, medians over the frames of a
// few seconds, then over the loads:
//   fps     the program's frames per second, counted over the sampling (headless Chromium
//           runs frames at the display's 60 Hz at most);
//   draw    (also as a mean) the sketch's draw and the renderer's flush on the main thread, as
//           the program times it: the WebGL calls issued, not their pixels;
//   frame   the whole frame the browser calls (update, physics and draw), timed around it;
//   +finish that frame followed by gl.finish(), which waits until SwiftShader has drawn it:
//           an upper bound on what drawing costs, sampled apart since it slows the page.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { buildDir, launch, openPage, pressKeys, serve, waitForState, waitUntil }
  from '../tests/web/harness.mjs';
import { bodiesShown, readOverlay } from '../tests/web/overlay.mjs';

const folder = join(buildDir, 'app');
const runs = Number(process.argv[2] ?? 3); // loads per viewport
const grownTo = 1000;
const mobile = { isMobile: true, hasTouch: true };
const viewports = [
  { name: 'phone upright', width: 390, height: 844, deviceScaleFactor: 3, ...mobile },
  { name: 'phone on its side', width: 844, height: 390, deviceScaleFactor: 3, ...mobile },
  { name: 'desktop', width: 1400, height: 900, deviceScaleFactor: 1 },
  { name: 'desktop ratio 2', width: 1400, height: 900, deviceScaleFactor: 2 },
];
const reference = 'desktop'; // the phones' frame rate and draw are held against this one's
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

// Runs in the page before its scripts: the moment the program says its first frame is drawn;
// while window.frames is an array, one record per frame the browser calls; and on request the
// overlay's corner of the framebuffer, read back right after a frame while it is still there.
function prepare() {
  new MutationObserver(() => {
    if (document.body?.dataset.state === 'running' && window.firstFrameAt === undefined) {
      window.firstFrameAt = performance.now(); // from the start of the navigation
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  window.frames = null;
  window.finishFrames = false;
  window.cornerWanted = null; // { width, height } in framebuffer pixels
  window.corner = null;
  // The draw's time, under the hook's name of either prefix the program has used.
  const lastDrawMs = () => Module.stageLastDrawMs ? Module.stageLastDrawMs()
                         : Module.swarmLastDrawMs ? Module.swarmLastDrawMs() : NaN;
  // The program's context, for gl.finish() and reading back, whichever calls it draws with.
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const context = getContext.apply(this, args);
    if (context instanceof WebGLRenderingContext) window.gl = context;
    return context;
  };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    const calls = window.drawCalls;
    const start = performance.now();
    callback(time);
    const drew = window.drawCalls > calls; // other callbacks (none expected) are left out
    if (drew && window.cornerWanted && window.gl) {
      const gl = window.gl;
      const width = Math.min(window.cornerWanted.width, gl.drawingBufferWidth);
      const height = Math.min(window.cornerWanted.height, gl.drawingBufferHeight);
      const pixels = new Uint8Array(width * height * 4);
      gl.readPixels(0, gl.drawingBufferHeight - height, width, height, gl.RGBA,
                    gl.UNSIGNED_BYTE, pixels);
      window.corner = { width, height, pixels: Array.from(pixels) };
      window.cornerWanted = null;
    }
    if (!window.frames) return;
    if (window.finishFrames) window.gl?.finish();
    const end = performance.now();
    if (drew) {
      window.frames.push({ time, calls: window.drawCalls - calls, frame: end - start,
                           draw: lastDrawMs() });
    }
  });
}

// The body count the program shows: from its text, where the page can ask for it, else read
// from the overlay's pixels in the framebuffer (where the program draws its text unscaled);
// -1 where neither reads.
async function bodiesOnPage(page) {
  const text = await page.evaluate(() => (Module.stageBitmapText ?? Module.swarmBitmapText)?.()?.text);
  if (typeof text === 'string') {
    return Number((/Total Bodies: (\d+)/.exec(text) ?? [])[1] ?? -1);
  }
  await page.evaluate(() => { window.corner = null; window.cornerWanted = { width: 320, height: 120 }; });
  const corner = await waitUntil(() => page.evaluate(() => window.corner), 5000, 50);
  if (!corner) return -1;
  const { width, height, pixels } = corner;
  const picture = {
    width,
    height,
    hexAt(x, y) { // readPixels gives the rows bottom up
      const i = (width * (height - 1 - y) + x) * 4;
      return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
    },
  };
  return bodiesShown(readOverlay(picture));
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

// After a moment to settle, the frames' figures.
async function measure(page) {
  await pause(2000);
  const plainFrames = await sampleFrames(page, 4000, false);
  const finished = await sampleFrames(page, 2000, true);
  const span = plainFrames.at(-1).time - plainFrames[0].time;
  return {
    fps: ((plainFrames.length - 1) * 1000) / span,
    frames: plainFrames.length,
    calls: median(plainFrames.map((f) => f.calls)),
    draw: median(plainFrames.map((f) => f.draw)),
    // The browser's clock counts in steps of 0.1 ms, with jitter: the mean resolves less.
    drawMean: mean(plainFrames.map((f) => f.draw)),
    frame: median(plainFrames.map((f) => f.frame)),
    finish: median(finished.map((f) => f.frame)),
  };
}

// One load of the page at a viewport: its framebuffer, first frame and both body counts.
async function loadAt(browser, url, viewport) {
  const { name, ...settings } = viewport;
  const { page } = await openPage(browser, url, settings, prepare);
  try {
    await waitForState(page, 'running');
    const firstFrame = await page.evaluate(() => window.firstFrameAt);
    // New bodies come at the pointer: the same spot of the canvas at every viewport.
    const box = await page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    await page.mouse.move(box.left + box.width * 0.7, box.top + box.height * 0.55, { steps: 4 });
    const small = await measure(page);
    const framebuffer = await page.$eval('#canvas', (c) => `${c.width}x${c.height}`);
    const css = `${Math.round(box.width)}x${Math.round(box.height)}`;
    const keys = Array.from({ length: grownTo - 200 }, (_, i) => (i % 2 ? 'b' : 'c'));
    await pressKeys(page, keys);
    const bodies = await waitUntil(async () => {
      const seen = await bodiesOnPage(page);
      return seen === grownTo || seen < 0 ? seen : 0;
    }, 60_000, 500);
    if (bodies === 0) throw new Error(`${name}: the page never showed ${grownTo} bodies`);
    const large = await measure(page);
    return { firstFrame, framebuffer, css, counted: bodies === grownTo, at: { 200: small, [grownTo]: large } };
  } finally {
    await page.close();
  }
}

const server = await serve(folder);
const browser = await launch();
const loads = new Map(viewports.map((v) => [v.name, []]));
const loadAverages = [load()];
try {
  for (let run = 0; run < runs; ++run) {
    for (const viewport of viewports) {
      loads.get(viewport.name).push(await loadAt(browser, server.url + 'swarm.html', viewport));
    }
    loadAverages.push(load());
  }
} finally {
  await browser.close();
  await server.close();
}

// Each figure's median over the loads.
const over = (name, pick) => median(loads.get(name).map(pick));
const cell = (value, digits, width) => value.toFixed(digits).padStart(width);
console.log(`\nMedians over ${runs} loads per viewport (viewport in CSS pixels x pixel ratio)`);
console.log(`${''.padEnd(30)} ${'canvas'.padStart(9)} ${'frame-'.padStart(10)} ${'first'.padStart(6)}` +
            `  ${'--------------- 200 bodies ---------------'}  ${`-- ${grownTo} bodies --`}`);
console.log(`${'viewport'.padEnd(30)} ${'CSS px'.padStart(9)} ${'buffer'.padStart(10)} ` +
            `${'frame'.padStart(6)}  ${'fps'.padStart(5)} ${'calls'.padStart(5)} ${'draw'.padStart(5)} ` +
            `${'mean'.padStart(6)} ${'frame'.padStart(6)} ${'+fin'.padStart(6)}  ${'fps'.padStart(5)} ` +
            `${'draw'.padStart(5)} ${'frame'.padStart(6)}`);
for (const v of viewports) {
  const list = loads.get(v.name);
  const label = `${v.name}, ${v.width}x${v.height} x${v.deviceScaleFactor}`;
  const framebuffers = [...new Set(list.map((l) => l.framebuffer))].join('/');
  const css = [...new Set(list.map((l) => l.css))].join('/');
  const at = (bodies, key) => over(v.name, (l) => l.at[bodies][key]);
  console.log(`${label.padEnd(30)} ${css.padStart(9)} ${framebuffers.padStart(10)} ` +
              `${cell(over(v.name, (l) => l.firstFrame), 0, 6)}  ${cell(at(200, 'fps'), 1, 5)} ` +
              `${cell(at(200, 'calls'), 0, 5)} ${cell(at(200, 'draw'), 2, 5)} ${cell(at(200, 'drawMean'), 3, 6)} ` +
              `${cell(at(200, 'frame'), 2, 6)} ${cell(at(200, 'finish'), 2, 6)}  ` +
              `${cell(at(grownTo, 'fps'), 1, 5)} ${cell(at(grownTo, 'draw'), 2, 5)} ${cell(at(grownTo, 'frame'), 2, 6)}`);
}
console.log('(times in ms per frame; first frame: from opening the page)');

// The phones against the desktop viewport, in this run: the frame rate within 10 %, the draw
// no higher.
const ref = (bodies, key) => over(reference, (l) => l.at[bodies][key]);
console.log(`\nAgainst "${reference}" in this run (goal: fps within 10 %, draw no higher):`);
for (const v of viewports.filter((v) => v.isMobile)) {
  const parts = [200, grownTo].map((bodies) => {
    const fps = over(v.name, (l) => l.at[bodies].fps) / ref(bodies, 'fps');
    const draw = over(v.name, (l) => l.at[bodies].drawMean) / ref(bodies, 'drawMean');
    const met = fps >= 0.9 && draw <= 1.0;
    return `at ${bodies}: fps x${fps.toFixed(2)}, draw (mean) x${draw.toFixed(2)} ${met ? 'met' : 'NOT met'}`;
  });
  console.log(`  ${v.name.padEnd(20)} ${parts.join('; ')}`);
}
for (const v of viewports) {
  const frames = loads.get(v.name).map((l) => `${l.at[200].frames}/${l.at[grownTo].frames}`);
  const unread = loads.get(v.name).some((l) => !l.counted);
  console.log(`  ${v.name.padEnd(20)} frames sampled per load at 200/${grownTo}: ${frames.join(', ')}` +
              (unread ? ` (the body count did not read: ${grownTo} keys pressed, not seen)` : ''));
}
console.log(`\nLoad average (1, 5, 15 min) at the start and after each round: ${loadAverages.join(' | ')}`);
