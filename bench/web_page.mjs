// The page's figures, in headless Chromium on 127.0.0.1 (not a test): what a browser
// downloads (page, script, WebAssembly) plain and gzipped, the time from opening the page to
// its first drawn frame, and the frame rate the overlay reads at 200 bodies. Needs the web
// build (build-web/app, or SWARM_WEB_BUILD_DIR) and tests/web's npm packages.
// Run: node bench/web_page.mjs (scripts/bench.sh --web runs it).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { buildDir, canvasPicture, launch, openPage, serve, waitForState } from '../tests/web/harness.mjs';
import { readOverlay } from '../tests/web/overlay.mjs';

const folder = join(buildDir, 'app');
const runs = 5;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kB = (bytes) => (bytes / 1024).toFixed(1).padStart(8);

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

const server = await serve(folder);
const browser = await launch();
try {
  const firstFrame = [];
  const rates = [];
  for (let run = 0; run < runs; ++run) {
    const page = await browser.newPage();
    // The moment the program tells the page that its first frame is drawn.
    await page.evaluateOnNewDocument(() => {
      new MutationObserver(() => {
        if (document.body?.dataset.state === 'running' && window.firstFrameAt === undefined) {
          window.firstFrameAt = performance.now(); // from the start of the navigation
        }
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
    });
    await page.setViewport({ width: 1280, height: 760, deviceScaleFactor: 1 });
    await page.goto(server.url + 'swarm.html', { waitUntil: 'load' });
    await waitForState(page, 'running');
    firstFrame.push(await page.evaluate(() => window.firstFrameAt));
    // The overlay's rate settles on the last two seconds once those have passed.
    await new Promise((done) => setTimeout(done, 4000));
    const { picture } = await canvasPicture(page);
    const fps = Number((/^FPS: ([\d.]+)$/.exec(readOverlay(picture)[5] ?? '') ?? [])[1]);
    if (Number.isFinite(fps)) rates.push(fps);
    await page.close();
  }
  console.log(`\nOpening the page to its first frame: median ${median(firstFrame).toFixed(0)} ms ` +
              `over ${runs} loads (${firstFrame.map((t) => t.toFixed(0)).join(', ')})`);
  console.log(`Frame rate the overlay reads at 200 bodies: median ${median(rates)} ` +
              `(${rates.join(', ')})`);
} finally {
  await browser.close();
  await server.close();
}
