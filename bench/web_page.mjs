// The page's figures, in headless Chromium on 127.0.0.1 (not a test): what a browser
// downloads, plain and gzipped; then a table of viewports, a phone held upright and on its
// side (emulated: a mobile viewport with touch) and a desktop window at pixel ratios 1, 2 and
// 5. For each: the framebuffer the page gives the canvas and whether it multisamples, the
// time from opening the page to its first drawn frame, and at 200 bodies and again once the
// swarm is grown to 1,000 the frame rate, the WebGL draw calls per frame and the time per
// frame; each viewport's frame rate against the desktop's at ratio 1. Last, the largest N the
// desktop viewport holds at 60 fps.
// Needs the web build (build-web/site, or SWARM_WEB_BUILD_DIR's site) and browser/'s npm
// packages. Run: node bench/web_page.mjs [options] (scripts/bench.sh --web runs it):
//   --loads=N       loads of the page per viewport and build (3);
//   --before=DIR    a second build's site folder (or, of a build that had no site, the folder
//                   of its swarm.html), measured in the same run, its loads taking turns with
//                   this build's: the figures of a change before and after it;
//   --busy=N        N busy loops (processes that only spin) run beside the browser for the
//                   whole run, on the processors this one may use: a loaded machine made on
//                   purpose. Under `taskset -c 0-3` they and the browser share those four;
//   --no-largest    skips the largest N;
//   --native=FILE   the native build's swarm-bench, run just before the largest N's search
//                   (its frame cases alone, three repetitions) for the native program's
//                   largest N in the same run, beside the busy loops if any. It needs a
//                   display, as swarm-bench does.
//
// The loads take turns through the viewports (and the builds), so that a busy moment of the
// machine falls on one load of each rather than on one viewport. The figures, medians over the
// frames of a few seconds, then over the loads:
//   fps     the program's frames per second, counted over the sampling (headless Chromium
//           runs frames at the display's 60 Hz at most);
//   draw    (also as a mean) the sketch's draw and the renderer's flush on the main thread, as
//           the program times it: the WebGL calls issued, not their pixels;
//   frame   the whole frame the browser calls (update, physics and draw), timed around it;
//   +finish that frame followed by gl.finish(), which waits until SwiftShader has drawn it:
//           an upper bound on what drawing costs, sampled apart since it slows the page.
// The swarm grows as swarm-bench grows it (bench/scene.cpp): from the 200 bodies of setup, one
// body a frame (the key c or b, by turns) at a pointer going round the window's centre at
// 120 of its pixels, one turn in 240 frames; then the pointer rests at the centre for 300
// frames before the sampling. In the viewports' table, where frames are so slow that this
// would take more than 15 s, more bodies a frame, so as to be done by then, and a rest of 5 s
// at most.
//
// The largest N at 60 fps, by swarm-bench's method: the desktop viewport (ratio 1) at sizes
// 200, 1,000 and 2,000, then doubling until a size does not hold 60 fps (at least 59 frames a
// second over the sampling); then the size halfway between the largest that holds and the
// smallest that does not, in tens of bodies, until the two are at most 50 bodies apart. Each
// size is a page of its own, grown from setup.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';
import { buildDir, launch, openPage, serve, waitForState, waitUntil } from '../browser/driver.mjs';

const { values: options } = parseArgs({
  options: {
    loads: { type: 'string', default: '3' },
    before: { type: 'string' },
    busy: { type: 'string', default: '0' },
    'no-largest': { type: 'boolean', default: false },
    native: { type: 'string' },
  },
});
const runs = Number(options.loads);
const grownTo = 1000;
const setupBodies = 200;
const settleFrames = 300;
const holds = 59; // frames a second: what "holds 60 fps" asks of a sampling
const bisectionStep = 50;
const growthSeconds = 15; // the viewports' growth to 1,000 at the longest (the largest N's has none)
const mobile = { isMobile: true, hasTouch: true };
const desktop = { width: 1400, height: 900 };
const viewports = [
  { name: 'phone upright', width: 390, height: 844, deviceScaleFactor: 3, ...mobile },
  { name: 'phone on its side', width: 844, height: 390, deviceScaleFactor: 3, ...mobile },
  { name: 'desktop', ...desktop, deviceScaleFactor: 1 },
  { name: 'desktop ratio 2', ...desktop, deviceScaleFactor: 2 },
  { name: 'desktop ratio 5', ...desktop, deviceScaleFactor: 5 },
];
const reference = 'desktop'; // every viewport's frame rate is held against this one's
const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kB = (bytes) => (bytes / 1024).toFixed(1).padStart(8);
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

// A build: its folder and the page in it (index.html, or an older build's swarm.html).
function buildAt(name, folder) {
  const dir = resolve(folder);
  const page = ['index.html', 'swarm.html'].find((p) => existsSync(join(dir, p)));
  if (!page) throw new Error(`${dir} holds no index.html or swarm.html`);
  return { name, dir, page };
}
const builds = [buildAt('after', join(buildDir, 'site'))];
if (options.before) builds.unshift(buildAt('before', options.before));
const several = builds.length > 1;

// The busy loops, ended with the run (and by the system, should this process die).
const busy = Array.from({ length: Number(options.busy) }, () =>
  spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
const stopBusy = () => busy.forEach((child) => child.kill());
process.on('exit', stopBusy);
if (busy.length) console.log(`${busy.length} busy loops run beside the browser`);

for (const build of builds) {
  let plain = 0, packed = 0;
  console.log(`Download of ${several ? `"${build.name}" ` : ''}${build.dir}, kB      plain  gzipped`);
  for (const name of readdirSync(build.dir).filter((n) => statSync(join(build.dir, n)).isFile()).sort()) {
    const bytes = readFileSync(join(build.dir, name));
    const zipped = gzipSync(bytes, { level: 9 }).length;
    plain += bytes.length;
    packed += zipped;
    console.log(`  ${name.padEnd(22)} ${kB(bytes.length)} ${kB(zipped)}`);
  }
  console.log(`  ${'total'.padEnd(22)} ${kB(plain)} ${kB(packed)}`);
}

// Runs in the page before its scripts: the moment the program says its first frame is drawn;
// the program's WebGL context; while window.frames is an array, one record per frame the
// browser calls; and window.grow(), the swarm's growth.
function prepare() {
  new MutationObserver(() => {
    if (document.body?.dataset.state === 'running' && window.firstFrameAt === undefined) {
      window.firstFrameAt = performance.now(); // from the start of the navigation
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  window.frames = null;
  window.finishFrames = false;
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
    const drew = window.drawCalls > calls; // the growth's own callbacks draw nothing
    if (!window.frames || !drew) return;
    if (window.finishFrames) window.gl?.finish();
    const end = performance.now();
    window.frames.push({ time, calls: window.drawCalls - calls, frame: end - start,
                         draw: Module.stageLastDrawMs() });
  });
  // `presses` bodies, one a frame, at a pointer going round (x, y) at `radius` (CSS pixels),
  // then the pointer at (x, y) for `rest` frames; window.grown is true after them. Where frames
  // are so slow that the growth would take longer than `seconds` (a viewport of several
  // frames a second), as many a frame as it takes to finish by then, and the rest a third of
  // that at most.
  window.grow = (presses, x, y, radius, rest, seconds = Infinity) => {
    window.grown = false;
    const canvas = document.getElementById('canvas');
    const move = (px, py) => canvas.dispatchEvent(new MouseEvent('mousemove', {
      clientX: px, clientY: py, screenX: px, screenY: py, bubbles: true }));
    const start = performance.now();
    let frame = 0, pressed = 0, rested = 0, restStart = 0;
    const step = () => {
      const elapsed = performance.now() - start;
      if (pressed < presses) {
        const due = Math.min(presses, Math.max(pressed + 1, Math.ceil((presses * elapsed) / (1000 * seconds))));
        for (; pressed < due; ++pressed) {
          const turn = (2 * Math.PI * frame) / 240;
          move(x + radius * Math.cos(turn), y + radius * Math.sin(turn));
          const key = pressed % 2 === 0 ? 99 : 98; // c and b by turns, as setup's bodies
          Module.stageKey(key, true);
          Module.stageKey(key, false);
        }
        if (pressed === presses) {
          move(x, y);
          restStart = performance.now();
        }
      } else if (rested++ >= rest || performance.now() - restStart > (1000 * seconds) / 3) {
        window.grown = true;
        return;
      }
      ++frame;
      request(step);
    };
    if (presses === 0) {
      move(x, y);
      restStart = start;
    }
    request(step);
  };
}

const bodiesOnPage = (page) => page.evaluate(
  () => Number((/Total Bodies: (\d+)/.exec(Module.stageBitmapText().text) ?? [])[1] ?? -1));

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

async function measure(page, { finish = true } = {}) {
  const plainFrames = await sampleFrames(page, 4000, false);
  const finished = finish ? await sampleFrames(page, 2000, true) : [];
  const span = plainFrames.at(-1).time - plainFrames[0].time;
  return {
    fps: ((plainFrames.length - 1) * 1000) / span,
    frames: plainFrames.length,
    calls: median(plainFrames.map((f) => f.calls)),
    draw: median(plainFrames.map((f) => f.draw)),
    // The browser's clock counts in steps of 0.1 ms, with jitter: the mean resolves less.
    drawMean: mean(plainFrames.map((f) => f.draw)),
    frame: median(plainFrames.map((f) => f.frame)),
    finish: finished.length ? median(finished.map((f) => f.frame)) : NaN,
  };
}

// A page of a build at a viewport, running, with the canvas's box (CSS pixels).
async function openAt(browser, server, build, viewport) {
  const { name, ...settings } = viewport;
  const { page } = await openPage(browser, server.url + build.page, settings, prepare);
  await waitForState(page, 'running');
  const box = await page.$eval('#canvas', (c) => {
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return { page, box };
}

// Grows the swarm from setup to `size` and lets it settle, the pointer at the window's centre;
// within about `seconds` where frames are slow.
async function growTo(page, box, size, seconds = Infinity) {
  const scale = box.width / 1280; // CSS pixels to the window's
  await page.evaluate((...a) => window.grow(...a), size - setupBodies, box.left + box.width / 2,
                      box.top + box.height / 2, 120 * scale, settleFrames, seconds);
  // At a few frames a second on a loaded machine, a large swarm takes minutes.
  await waitUntil(() => page.evaluate(() => window.grown), 30 * 60_000, 500);
  // The sketch adds at most four of the queued bodies a frame: at a few frames a second the
  // last presses of a fast growth take effect long after it. Waited for while they come.
  let shown = await bodiesOnPage(page);
  for (let since = Date.now(); shown !== size;) {
    await pause(200);
    const now = await bodiesOnPage(page);
    if (now !== shown) {
      shown = now;
      since = Date.now();
    } else if (Date.now() - since > 10_000) {
      throw new Error(`the page never showed ${size} bodies (it shows ${shown})`);
    }
  }
}

// One load of a build at a viewport: its framebuffer, multisampling, first frame, and the
// figures at both sizes.
async function loadAt(browser, server, build, viewport) {
  const { page, box } = await openAt(browser, server, build, viewport);
  try {
    const firstFrame = await page.evaluate(() => window.firstFrameAt);
    await growTo(page, box, setupBodies, growthSeconds);
    const small = await measure(page);
    const shown = await page.$eval('#canvas', (c) => `${c.width}x${c.height}`);
    const samples = await page.evaluate(() => window.gl.getParameter(window.gl.SAMPLES));
    const css = `${Math.round(box.width)}x${Math.round(box.height)}`;
    await growTo(page, box, grownTo, growthSeconds);
    const large = await measure(page);
    console.error(`web_page: ${viewport.name}, ${build.name}: ${small.fps.toFixed(1)} fps at ` +
                  `${setupBodies}, ${large.fps.toFixed(1)} at ${grownTo}`);
    return { firstFrame, framebuffer: shown, samples, css, at: { [setupBodies]: small, [grownTo]: large } };
  } finally {
    await page.close();
  }
}

// The desktop viewport's frame rate at one size, on a page of its own.
async function fpsAt(browser, server, build, size) {
  const { page, box } = await openAt(browser, server, build, viewports.find((v) => v.name === reference));
  try {
    await growTo(page, box, size);
    return (await measure(page, { finish: false })).fps;
  } finally {
    await page.close();
  }
}

// The largest N, one size at a time, as swarm-bench's search (bench/largest_n.h): next()
// gives the next size to measure, or undefined once the answer is known; record(size, fps)
// takes its measure.
function largestSearch() {
  const measured = new Map(); // size -> fps
  const fits = () => [...measured].filter(([, fps]) => fps >= holds).map(([n]) => n);
  const misses = () => [...measured].filter(([, fps]) => fps < holds).map(([n]) => n);
  const following = () => {
    for (const size of [200, 1000, 2000]) if (!measured.has(size)) return size;
    const fit = Math.max(0, ...fits());
    const over = Math.min(Infinity, ...misses().filter((n) => n > fit));
    if (fit === 0) return undefined; // not even setup's 200
    if (over === Infinity) return fit * 2;
    if (over - fit <= bisectionStep) return undefined;
    return Math.floor((fit + over) / 20) * 10;
  };
  return {
    measured,
    next() {
      const size = following();
      return measured.has(size) ? undefined : size; // else measured again and again
    },
    record(size, fps) { measured.set(size, fps); },
    answer() {
      const fit = Math.max(0, ...fits());
      return { fit, over: Math.min(Infinity, ...misses().filter((n) => n > fit)) };
    },
  };
}

// The native program's largest N, as swarm-bench finds it: the largest whose frame (update and
// draw, medians) fits in 16.7 ms, to within 50 bodies. Its line as it prints it, and the N.
function measureNativeLargest(program) {
  console.error('web_page: the native largest N (swarm-bench)...');
  const run = spawnSync(program, ['--benchmark_filter=^(Update|Draw)/', '--benchmark_repetitions=3'],
                        { encoding: 'utf8', maxBuffer: 64 << 20 });
  const line = /^largest N that fits the budget: .*$/m.exec(run.stdout ?? '')?.[0];
  if (run.status !== 0 || !line) {
    return { line: `swarm-bench did not say (status ${run.status}): ${(run.stderr ?? '').trim().split('\n').at(-1)}` };
  }
  return { line, fit: Number(/: (\d+)/.exec(line)[1]) };
}
let nativeLargest;

const servers = new Map();
for (const build of builds) servers.set(build.name, await serve(build.dir));
const browser = await launch();
const loads = new Map(viewports.flatMap((v) => builds.map((b) => [`${v.name}|${b.name}`, []])));
const loadAverages = [load()];
const searches = new Map(builds.map((b) => [b.name, largestSearch()]));
try {
  for (let run = 0; run < runs; ++run) {
    for (const viewport of viewports) {
      // Each round starts with the other build.
      for (const build of run % 2 ? [...builds].reverse() : builds) {
        const key = `${viewport.name}|${build.name}`;
        loads.get(key).push(await loadAt(browser, servers.get(build.name), build, viewport));
      }
    }
    loadAverages.push(load());
  }
  if (options.native && !options['no-largest']) nativeLargest = measureNativeLargest(options.native);
  // The builds' searches take turns, a size at a time.
  for (let progress = !options['no-largest']; progress;) {
    progress = false;
    for (const build of builds) {
      const search = searches.get(build.name);
      const size = search.next();
      if (size === undefined) continue;
      progress = true;
      const fps = await fpsAt(browser, servers.get(build.name), build, size);
      console.error(`web_page: largest N of "${build.name}": ${size} bodies at ${fps.toFixed(1)} fps`);
      search.record(size, fps);
    }
  }
  loadAverages.push(load());
} finally {
  await browser.close();
  for (const server of servers.values()) await server.close();
  stopBusy();
}

// Each figure's median over the loads.
const over = (key, pick) => median(loads.get(key).map(pick));
const cell = (value, digits, width) => value.toFixed(digits).padStart(width);
console.log(`\nMedians over ${runs} loads per viewport${several ? ' and build' : ''} ` +
            '(viewport in CSS pixels x pixel ratio; AA: the samples per pixel, 0 without multisampling)');
console.log(`${''.padEnd(38)} ${'canvas'.padStart(9)} ${'frame-'.padStart(10)}    ${'first'.padStart(6)}` +
            `  ${'--------------- 200 bodies ---------------'}  ${`-- ${grownTo} bodies --`}`);
console.log(`${'viewport'.padEnd(38)} ${'CSS px'.padStart(9)} ${'buffer'.padStart(10)} AA ` +
            `${'frame'.padStart(6)}  ${'fps'.padStart(5)} ${'calls'.padStart(5)} ${'draw'.padStart(5)} ` +
            `${'mean'.padStart(6)} ${'frame'.padStart(6)} ${'+fin'.padStart(6)}  ${'fps'.padStart(5)} ` +
            `${'draw'.padStart(5)} ${'frame'.padStart(6)}`);
for (const v of viewports) {
  for (const b of builds) {
    const key = `${v.name}|${b.name}`;
    const list = loads.get(key);
    const label = `${v.name}, ${v.width}x${v.height} x${v.deviceScaleFactor}${several ? `, ${b.name}` : ''}`;
    const unique = (pick) => [...new Set(list.map(pick))].join('/');
    const at = (bodies, k) => over(key, (l) => l.at[bodies][k]);
    console.log(`${label.padEnd(38)} ${unique((l) => l.css).padStart(9)} ${unique((l) => l.framebuffer).padStart(10)} ` +
                `${unique((l) => l.samples).padStart(2)} ${cell(over(key, (l) => l.firstFrame), 0, 6)}  ` +
                `${cell(at(200, 'fps'), 1, 5)} ${cell(at(200, 'calls'), 0, 5)} ${cell(at(200, 'draw'), 2, 5)} ` +
                `${cell(at(200, 'drawMean'), 3, 6)} ${cell(at(200, 'frame'), 2, 6)} ${cell(at(200, 'finish'), 2, 6)}  ` +
                `${cell(at(grownTo, 'fps'), 1, 5)} ${cell(at(grownTo, 'draw'), 2, 5)} ${cell(at(grownTo, 'frame'), 2, 6)}`);
  }
}
console.log('(times in ms per frame; first frame: from opening the page)');

// Every viewport against the desktop viewport at ratio 1, of the same build, in this run.
console.log(`\nAgainst "${reference}" of the same build in this run (goal: fps within 10 %):`);
for (const b of builds) {
  for (const v of viewports.filter((v) => v.name !== reference)) {
    const parts = [setupBodies, grownTo].map((bodies) => {
      const ratio = (name, k) => over(`${name}|${b.name}`, (l) => l.at[bodies][k]);
      const fps = ratio(v.name, 'fps') / ratio(reference, 'fps');
      const draw = ratio(v.name, 'drawMean') / ratio(reference, 'drawMean');
      return `at ${bodies}: fps x${fps.toFixed(2)} ${fps >= 0.9 ? 'met    ' : 'NOT met'}, draw (mean) x${draw.toFixed(2)}`;
    });
    console.log(`  ${`${v.name}${several ? `, ${b.name}` : ''}`.padEnd(28)} ${parts.join('; ')}`);
  }
}
for (const v of viewports) {
  for (const b of builds) {
    const frames = loads.get(`${v.name}|${b.name}`).map((l) => `${l.at[200].frames}/${l.at[grownTo].frames}`);
    console.log(`  ${`${v.name}${several ? `, ${b.name}` : ''}`.padEnd(28)} frames sampled per load at ` +
                `200/${grownTo}: ${frames.join(', ')}`);
  }
}

if (!options['no-largest']) {
  console.log(`\nThe largest N the "${reference}" viewport holds at 60 fps (at least ${holds} a second):`);
  for (const b of builds) {
    const search = searches.get(b.name);
    const { fit, over: miss } = search.answer();
    const sizes = [...search.measured].sort(([a], [c]) => a - c)
      .map(([n, fps]) => `${n}: ${fps.toFixed(1)}`).join(', ');
    const what = fit === 0 ? 'none: not even setup\'s 200 bodies'
                           : `${fit} bodies (${miss} do not)`;
    console.log(`  ${several ? `${b.name}: ` : ''}${what}; fps at each size measured: ${sizes}`);
    if (nativeLargest?.fit && fit) {
      console.log(`    against the native program's: x${(fit / nativeLargest.fit).toFixed(2)} ` +
                  `(goal: within 10 %)`);
    }
  }
  if (nativeLargest) console.log(`  the native program, in the same run (swarm-bench): ${nativeLargest.line}`);
}
console.log(`\nLoad average (1, 5, 15 min) at the start, after each round and at the end: ${loadAverages.join(' | ')}`);
