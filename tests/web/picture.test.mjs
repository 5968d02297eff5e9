// One saved scene drawn by the native program and by the page, held against each other pixel
// by pixel (tests/picture/compare.h): the native build's swarm_scene_picture grows the scene
// and takes the native program's picture of it; the page draws the same scene through
// Module.swarmTestScene at a device pixel ratio of 1, where its framebuffer is the window's
// 1280 x 720; swarm_picture_compare holds the two to the rules and prints where they differ.
// The pictures (and the difference picture, when they fail) stay in the web build's folder,
// picture/. Needs the native build too: SWARM_NATIVE_BUILD_DIR, default build-test/.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, test } from 'node:test';
import { buildDir, openPage, waitForState, waitUntil } from './harness.mjs';
import { useSwarmPage } from './swarm_page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const nativeDir = resolve(process.env.SWARM_NATIVE_BUILD_DIR ?? join(here, '..', '..', 'build-test'));
const scenePicture = join(nativeDir, 'tests', 'picture', 'swarm_scene_picture');
const compare = join(nativeDir, 'tests', 'picture', 'swarm_picture_compare');
const folder = join(buildDir, 'picture');
// The least share of identical pixels between Mesa's llvmpipe (the native program's) and
// Chromium's SwiftShader (the page's): the two rasterisers' rules agree on every pixel but
// a few at the edges of shapes.
const leastIdentical = '0.995';

// Runs a program of the native build; its output, or a failure saying what it said.
function run(program, args) {
  const result = spawnSync(program, args, { encoding: 'utf8', env: process.env });
  return { status: result.status, said: `${result.stdout}${result.stderr}` };
}

describe('a saved scene on the page', () => {
  const session = useSwarmPage();

  test('the page draws it as the native program does, but for pixels on edges', async (t) => {
    for (const program of [scenePicture, compare]) {
      assert.ok(existsSync(program), `${program} is missing: build the native build (SWARM_NATIVE_BUILD_DIR)`);
    }
    mkdirSync(folder, { recursive: true });
    const native = run(scenePicture, [folder]);
    assert.equal(native.status, 0, native.said);
    const scene = [...readFileSync(join(folder, 'scene.bin'))];

    const { page, log } = await openPage(session.browser, session.server.url, { width: 1400, height: 900, deviceScaleFactor: 1 });
    await waitForState(page, 'running');
    // Bytes of no scene change nothing but a line in the console.
    assert.equal(await page.evaluate(() => Module.swarmTestScene(new Uint8Array([1, 2, 3]), 640, 360)), false);
    assert.ok(log.lines.some((l) => l.type === 'error' && /Module.swarmTestScene: not a file of saved scenes/.test(l.text)),
              JSON.stringify(log.lines));
    assert.ok(await page.evaluate((bytes) => Module.swarmTestScene(new Uint8Array(bytes), 640, 360), scene));
    // The scene's frame, held: the overlay counts its bodies, and frames go on being drawn.
    const frames = await page.evaluate(() => window.framesRun);
    assert.ok(await waitUntil(() => page.evaluate((from) =>
      /Total Bodies: 200\n/.test(Module.stageBitmapText().text) && window.framesRun > from + 10, frames)));
    const shot = join(folder, 'page.png');
    await (await page.$('#canvas')).screenshot({ type: 'png', path: shot });
    assert.deepEqual(log.errors, []);
    await page.close();

    const compared = run(compare, [join(folder, 'native.png'), shot, join(folder, 'page-difference.png'), leastIdentical]);
    t.diagnostic(compared.said.trim());
    assert.equal(compared.status, 0, compared.said);
  });
});
