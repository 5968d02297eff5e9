// The sketch on its page in headless Chromium: the same behaviour as on the desktop, read
// from the picture the way the desktop end-to-end tests read it. Needs the web build's site
// (build-web/site/). Run: npm run test:swarm (npm test runs the smoke test and phone.test.mjs
// too).
//
// What these tests expect of the program beyond the page's seam (web/index.html):
// Module.stageSetLogLevel(level) sets stage's log threshold (0 verbose) from JavaScript, and
// Module.stageWindowSize() gives the window's size as the sketch sees it. Points and
// distances are in the window's pixels, which the page shows at the canvas's size.
//
// Headless Chromium's full screen fills its window, the viewport, whatever window.screen
// says (800 x 600); a browser on a desktop makes the two the same.
import assert from 'node:assert/strict';
import { beforeEach, afterEach, describe, test } from 'node:test';
import {
  canvasPicture, drawCalls, loseFocus, movePointer, pagePoint, pressKeys,
  statusText, touchAndHold, touchAndHoldAt, waitForLine, waitForState, waitUntil,
  withoutWebGL,
} from './harness.mjs';
import { bodiesShown, readOverlay } from './overlay.mjs';
import {
  background, bodyColors, inRange, isFullscreen, openSwarm as openSwarmPage, ringSettles,
  ringSettlesRound, settles, useSwarmPage, viewportSize, worldCreated,
} from './swarm_page.mjs';

const session = useSwarmPage();
const openSwarm = (viewport, options) => openSwarmPage(session, viewport, options);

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
    assert.deepEqual(await page.$$eval('#controls, #says', (all) => all.map((e) => e.hidden)), [true, true]);
    await new Promise((done) => setTimeout(done, 1000));
    assert.equal(log.lines.filter((l) => l.text === worldCreated).length, 1);
    assert.equal(log.lines.find((l) => l.text === worldCreated).type, 'log');
    assert.deepEqual(log.lines.filter((l) => l.type === 'error'), []);
    assert.deepEqual(log.errors, []);
  });

  test('before any mouse event the swarm gathers round the top-left corner, the rest is background', async () => {
    const median = await ringSettles(opened.page, 0, 0, 140, 260);
    assert.ok(inRange(median, 140, 260), `median distance ${median}`);
    // More than 1,000 px from the corner nothing is drawn, once the last body flung out at
    // the start is back (a loaded machine takes a while over it).
    const shown = await settles(opened.page, ({ picture }) => picture.countColors([background], 900, 500, 1280, 720),
                                (count) => count === 380 * 220);
    assert.equal(shown, 380 * 220);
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

  // Each physical key holds what its press delivered, whichever others are held: b's repeats
  // go on after c was pressed and let go over it, and c pressed with Shift (a C, which adds
  // nothing) repeats as c once Shift is let go. A last b shows when the keys before it have
  // all been taken. A plain character's default is the page's no more.
  test('keys held together each repeat as their own, and Shift let go changes what repeats', async () => {
    const { page } = opened;
    await page.focus('#canvas');
    await page.evaluate(() => {
      window.keysTaken = [];
      window.addEventListener('keydown', (e) => window.keysTaken.push(e.defaultPrevented));
    });
    await page.keyboard.down('b');
    await page.keyboard.down('c');
    await page.keyboard.up('c');
    await page.keyboard.down('b'); // a repeat of b
    await page.keyboard.up('b');
    await page.keyboard.down('Shift');
    await page.keyboard.down('C');
    await page.keyboard.up('Shift');
    await page.keyboard.down('c'); // a repeat of the same key, now c
    await page.keyboard.up('c');
    await pressKeys(page, ['b']);
    const shown = await waitUntil(async () => {
      const o = await opened.overlay();
      return bodiesShown(o) > 204 && o;
    }, 10_000);
    assert.equal(shown[2], 'Total Bodies: 205');
    assert.deepEqual(await page.evaluate(() => window.keysTaken),
                     [true, true, true, false, true, true, true]);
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
    // Below the canvas, over the page's text, and let go there.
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

  // One left button, two pointers: a finger down, then a Control-click of the mouse, then the
  // finger lifted. The click's press ends the finger's, so that once both are let go nothing
  // is held. The rectangles, whose ring is the plainer sign of the button.
  test('a finger and a Control-click share the left button: both let go, the ring is back at 200 px', async () => {
    const { page, log } = await openSwarm({ hasTouch: true, isMobile: false }, { readable: false });
    const rects = [bodyColors[1]];
    const lift = await touchAndHold(page, 640, 360);
    await movePointer(page, 640, 360);
    await page.keyboard.down('Control');
    await page.mouse.down();
    await page.mouse.up();
    await page.keyboard.up('Control');
    await lift();
    const median = await ringSettles(page, 640, 360, 170, 230, rects);
    assert.ok(inRange(median, 170, 230), `median distance once both are let go ${median}`);
    assert.deepEqual(log.errors, []);
    await page.close();
  });

  // A touch the browser takes away (a gesture of the system's, say) ends the finger's hold;
  // the event cannot be cancelled, and asking to has the browser log that it ignored it.
  test('a cancelled touch lets go of the button, and the browser has nothing to say of it', async () => {
    const { page, log } = await openSwarm({ hasTouch: true, isMobile: false }, { readable: false });
    const rects = [bodyColors[1]];
    // The protocol's own touch, which it can cancel.
    const cdp = await page.createCDPSession();
    const finger = await pagePoint(page, 640, 360);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [finger] });
    let median = await ringSettles(page, 640, 360, 260, 330, rects);
    assert.ok(inRange(median, 260, 330), `median distance with the finger down ${median}`);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
    median = await ringSettles(page, 640, 360, 170, 230, rects);
    assert.ok(inRange(median, 170, 230), `median distance after the touch was cancelled ${median}`);
    assert.deepEqual(log.lines.filter((l) => /cancel/i.test(l.text)), []);
    assert.deepEqual(log.errors, []);
    await page.close();
  });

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


describe('the swarm out of memory', () => {
  // The program's memory cannot grow past what the browser gives a page (2 GB): asked for
  // more, as a burst of millions of presses would in the end, the page says so in words.
  test('memory that cannot grow any more is said on the status line', async () => {
    const { page } = await openSwarm({}, { readable: false });
    const thrown = await page.evaluate(() => {
      try {
        for (let i = 0; i < 64; ++i) Module._malloc(256 * 1024 * 1024);
        return 'every allocation returned';
      } catch (error) {
        return String(error);
      }
    });
    assert.match(thrown, /OOM/);
    await waitForState(page, 'out-of-memory');
    assert.equal(await statusText(page),
                 'The toy ran out of memory and has stopped; reload the page to start it again.');
    await page.close();
  });
});

describe('the swarm without WebGL', () => {
  test('the status line says so and nothing is left throwing', async () => {
    await withoutWebGL(session.server.url, async ({ page, log }) => {
      assert.equal(await statusText(page),
                   'This browser gave the page no WebGL, so the swarm cannot be drawn.');
      await waitForLine(log, /WebGL/);
      assert.ok(log.lines.some((l) => l.type === 'error' && /WebGL/.test(l.text)));
      await new Promise((done) => setTimeout(done, 500));
      assert.deepEqual(log.errors, []);
    });
  });
});
