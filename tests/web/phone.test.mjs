// The sketch on its page at a phone's sizes and a dense desktop's, in headless Chromium's
// device emulation: the same 1280 x 720 window at every size, the page's buttons for touch,
// and its own text where the overlay would be too small to read. Needs the web build, as
// swarm.test.mjs does. Run: npm run test:phone.
import assert from 'node:assert/strict';
import { beforeEach, afterEach, describe, test } from 'node:test';
import {
  canvasPicture, hex, loseFocus, near, openPage, pagePoint, pressKeys, readPng, touchAndHoldAt,
  waitForState, waitUntil,
} from './harness.mjs';
import { bodiesShown, readOverlay } from './overlay.mjs';
import {
  assertFramebuffer, background, bodyColors, inRange, isFullscreen, openSwarm as openSwarmPage, ringSettles,
  ringSettlesRound, settles, useSwarmPage,
} from './swarm_page.mjs';

const session = useSwarmPage();
const openSwarm = (viewport, options) => openSwarmPage(session, viewport, options);

const phone = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const landscape = { ...phone, width: 844, height: 390 };
const desktop = { width: 1400, height: 900, deviceScaleFactor: 1 };

// Where the page's own text and buttons are, and whether the page scrolls.
const layout = (page) => page.evaluate(() => {
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, shown: !e.hidden && r.width > 0 };
  };
  return {
    viewport: [window.innerWidth, window.innerHeight],
    scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
    canvas: box(document.getElementById('canvas')),
    buttons: [...document.querySelectorAll('#controls button')].map((b) => ({ label: b.textContent, ...box(b) })),
    says: document.getElementById('says').hidden ? null : document.getElementById('says').textContent,
    // The page's own words that are shown: its heading, what to do, the overlay's words, the
    // status line, the licence.
    text: [...document.querySelectorAll('h1, p')].map((e) => ({ text: e.textContent, ...box(e) }))
      .filter((t) => t.shown),
  };
});

// The page's text, once it says `pattern`.
const pageSays = (page, pattern) => waitUntil(async () => {
  const { says } = await layout(page);
  return pattern.test(says ?? '') && says;
}, 10_000);

describe('the swarm at every size', () => {
  // The same picture scaled: the sketch's window is 1280 x 720 and the ring round the top-left
  // corner, where the bodies gather before any pointer event, is the same fraction of the
  // canvas's width; the framebuffer has at most the device pixels the canvas covers, and at
  // most 1280 x 720 times the ratio. The overlay reads where its glyphs are large enough;
  // elsewhere the page's own text says it.
  test('the sketch sees 1280 x 720 at every viewport and ratio, and the picture is the same scaled', async () => {
    const fractions = {};
    for (const [name, viewport] of Object.entries({ desktop, phone, 'desktop at ratio 2': { ...desktop, deviceScaleFactor: 2 } })) {
      const { page, log } = await openSwarm(viewport, { readable: false });
      const shown = await canvasPicture(page);
      const ratio = viewport.deviceScaleFactor;
      assert.deepEqual([shown.windowWidth, shown.windowHeight], [1280, 720], name);
      assertFramebuffer(shown, ratio, name);
      const median = await settles(page, ({ picture }) => picture.medianDistance(bodyColors, 0, 0) / picture.width,
                                   (f) => inRange(f, 140 / 1280, 260 / 1280));
      fractions[name] = median;
      if (name === 'phone') {
        // Glyphs of 14 window pixels shown at 390 / 1280: the page says it instead.
        assert.ok(await pageSays(page, /^Circle: adds circles\nBlock: adds blocks\nTotal Bodies: 200\nTotal Joints: 0\nFPS: \d+\.\d$/),
                  `the page says ${(await layout(page)).says}`);
      } else {
        const scale = shown.framebufferWidth / 1280;
        const overlay = readOverlay((await canvasPicture(page)).picture, { scale });
        assert.equal(overlay[0], 'Press [c] for circles', `${name}: ${overlay}`);
        assert.equal(bodiesShown(overlay), 200, `${name}: ${overlay}`);
        const { buttons, says } = await layout(page);
        assert.ok(buttons.every((b) => !b.shown) && says === null, `${name}: the page shows its buttons or text`);
      }
      assert.deepEqual(log.errors, []);
      await page.close();
    }
    for (const name of ['phone', 'desktop at ratio 2']) {
      const off = fractions[name] / fractions.desktop;
      assert.ok(inRange(off, 0.85, 1.15), `the ring's share of the width: ${JSON.stringify(fractions)}`);
    }
  });

  // The sketch switches antialiasing off in its setup, and the page's context follows it at
  // every ratio: no samples, edges drawn hard as on the desktop (a context made with samples
  // and kept would smooth every edge below a ratio of 2). And past two framebuffer pixels to
  // the window's (2560 x 1440) the framebuffer stops growing, the browser scaling the
  // picture the rest of the way.
  test('after the sketch\'s setup the context has no samples at any ratio, and the framebuffer stops at 2560 x 1440', async () => {
    for (const [ratio, samples, framebuffer] of [
      [1, 0, [1280, 720]], [1.5, 0, [1920, 1080]], [2, 0, [2560, 1440]], [3, 0, [2560, 1440]],
      [5, 0, [2560, 1440]],
    ]) {
      const { page, log } = await openSwarm({ ...desktop, deviceScaleFactor: ratio }, { readable: false });
      const seen = await page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        const gl = canvas.getContext('webgl'); // the program's, made with these attributes
        const shown = canvas.getBoundingClientRect();
        return { samples: gl.getParameter(gl.SAMPLES), antialias: gl.getContextAttributes().antialias,
                 framebuffer: [canvas.width, canvas.height], shown: [shown.width, shown.height],
                 drawing: [gl.drawingBufferWidth, gl.drawingBufferHeight] };
      });
      assert.deepEqual(seen, { samples, antialias: samples > 0, framebuffer, shown: [1280, 720], drawing: framebuffer },
                       `at ratio ${ratio}`);
      assert.deepEqual(log.errors, []);
      await page.close();
    }
  });

  // What the page says round the canvas: a heading, what to do, the status and the licence,
  // all under the canvas on a desktop window that has room for them and on a phone held
  // upright, where they fill what the canvas leaves; and a frame round the canvas, where the
  // page round it is not the canvas's colour, so that the toy's edge shows. The frame read 1
  // CSS pixel out from the middle of each side inside the viewport.
  for (const [name, viewport, whatToDo] of [
    ['a desktop window', desktop, /^Move the pointer .* c adds a circle, b a block, t fills the screen, Escape ends the toy\.$/],
    ['a phone held upright', phone, /^Touch the picture .* Circle and Block add bodies\.$/],
  ]) {
    test(`on ${name} the canvas has a frame, and the heading, what to do and the licence lie under it`, async () => {
      const { page } = await openSwarm(viewport, { readable: false });
      const { canvas, text, viewport: [width, height] } = await layout(page);
      const said = text.map((t) => t.text);
      assert.ok(said.includes('swarm'), `no heading: ${JSON.stringify(said)}`);
      assert.ok(said.some((t) => whatToDo.test(t)), `nothing says what to do: ${JSON.stringify(said)}`);
      assert.ok(said.includes('The swarm is running.') && said.includes('swarm is under the MIT licence.'),
                JSON.stringify(said));
      assert.equal(await page.$eval('#licence a', (a) => a.getAttribute('href')), 'LICENSE.txt');
      for (const t of text) {
        assert.ok(t.top >= canvas.bottom && t.bottom <= height && t.left >= 0 && t.right <= width,
                  `${JSON.stringify(t)} is not under the canvas ${JSON.stringify(canvas)} in ${width} x ${height}`);
      }
      const ratio = viewport.deviceScaleFactor;
      const shot = readPng(await page.screenshot({ type: 'png' }));
      const at = (x, y) => {
        const i = (shot.width * Math.floor(y * ratio) + Math.floor(x * ratio)) * 4;
        return (shot.data[i] << 16) | (shot.data[i + 1] << 8) | shot.data[i + 2];
      };
      const [middleX, middleY] = [(canvas.left + canvas.right) / 2, (canvas.top + canvas.bottom) / 2];
      const outside = [[canvas.left - 1, middleY], [canvas.right + 0.5, middleY], [middleX, canvas.top - 1],
                       [middleX, canvas.bottom + 0.5]].filter(([x, y]) => x >= 0 && y >= 0 && x < width && y < height);
      assert.ok(outside.length > 0, 'no side of the canvas inside the viewport');
      for (const [x, y] of outside) {
        assert.ok(!near(at(x, y), background, 24), `at (${x}, ${y}) the page round the canvas is ${hex(at(x, y))}, the canvas's own colour`);
      }
      await page.close();
    });
  }

  // With JavaScript off there is no toy: the page says why, where the canvas would be, and not
  // that it is loading.
  test('with JavaScript off the page says the toy needs it, and shows no canvas and no loading', async () => {
    const { page } = await openPage(session.browser, session.server.url, desktop, undefined, { javaScript: false });
    const { canvas, text, viewport: [width, height] } = await layout(page);
    const said = text.map((t) => t.text);
    assert.ok(!canvas.shown, 'an empty canvas');
    assert.ok(said.some((t) => /^swarm is a toy drawn by JavaScript, which this browser has turned off/.test(t)),
              `the page says ${JSON.stringify(said)}`);
    assert.ok(said.includes('swarm') && !said.some((t) => /Loading/.test(t)), `the page says ${JSON.stringify(said)}`);
    assert.ok(text.every((t) => t.top >= 0 && t.bottom <= height && t.right <= width), JSON.stringify(text));
    await page.close();
  });

  // The phone either way up: everything on screen without scrolling, the canvas as wide as
  // the viewport in portrait with the buttons under it, beside it in landscape.
  for (const [name, viewport] of [['portrait', phone], ['landscape', landscape]]) {
    test(`on a phone in ${name} the canvas and the buttons fit the viewport`, async () => {
      const { page } = await openSwarm(viewport, { readable: false });
      const { viewport: [width, height], scroll, canvas, buttons } = await layout(page);
      assert.deepEqual(scroll, [width, height], 'the page scrolls');
      assert.deepEqual(buttons.map((b) => b.label), ['Circle', 'Block', 'Full screen']);
      for (const b of [canvas, ...buttons]) {
        assert.ok(b.shown && b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height,
                  `${JSON.stringify(b)} is not inside ${width} x ${height}`);
      }
      for (const b of buttons) {
        assert.ok(b.bottom - b.top >= 44 && b.right - b.left >= 44, `a small button ${JSON.stringify(b)}`);
        const clear = name === 'portrait' ? b.top >= canvas.bottom : b.left >= canvas.right;
        assert.ok(clear, `${JSON.stringify(b)} is not ${name === 'portrait' ? 'under' : 'beside'} the canvas ${JSON.stringify(canvas)}`);
      }
      if (name === 'portrait') assert.ok(Math.abs(canvas.right - canvas.left - width) < 1, 'not the full width');
      await page.close();
    });
  }

  // Too small for the canvas and the text or the buttons under it, a viewport shows the
  // canvas alone: as wide as the viewport (the status line under it), with a keyboard or
  // without one.
  for (const [name, hasTouch] of [['a desktop', false], ['a touch screen', true]]) {
    test(`a 100 x 100 viewport on ${name} shows the canvas as large as it fits`, async () => {
      const { page, log } = await openSwarm({ width: 100, height: 100, hasTouch }, { readable: false });
      const { canvas, scroll } = await layout(page);
      const [width, height] = [canvas.right - canvas.left, canvas.bottom - canvas.top];
      assert.ok(canvas.shown && inRange(width, 99, 100.5) && Math.abs(height - width * 9 / 16) < 1 &&
                canvas.left >= 0 && canvas.top >= 0 && canvas.bottom <= 100,
                `the canvas at ${JSON.stringify(canvas)}`);
      assert.deepEqual(scroll, [100, 100], 'the page scrolls');
      assert.deepEqual(log.errors, []);
      await page.close();
    });
  }

  // Beside the canvas the buttons would leave it 124 px of 300: they go under it instead.
  test('a 300 x 200 touch screen shows the buttons under the canvas, which keeps over half the width', async () => {
    const { page } = await openSwarm({ width: 300, height: 200, hasTouch: true }, { readable: false });
    const { canvas, buttons, scroll } = await layout(page);
    assert.ok(canvas.right - canvas.left >= 150, `the canvas at ${JSON.stringify(canvas)}`);
    for (const b of buttons) {
      assert.ok(b.shown && b.top >= canvas.bottom && b.bottom <= 200, `${JSON.stringify(b)} is not under the canvas`);
    }
    assert.deepEqual(scroll, [300, 200], 'the page scrolls');
    await page.close();
  });

  // What the page said of the counts goes with the toy, and so do the buttons, which would
  // press keys of a toy no longer there. A phone's Escape comes from a keyboard joined to it.
  for (const [name, viewport, says] of [
    ['a small desktop window', { width: 640, height: 420 }, /^Press \[c\] for circles\n.*Total Bodies: 200\n.*FPS: /s],
    ['a phone', phone, /^Circle: adds circles\n.*Total Bodies: 200\n.*FPS: /s],
  ]) {
    test(`ended by Escape on ${name}, the page no longer says the counts and the frame rate, nor shows its buttons`, async () => {
      const { page } = await openSwarm(viewport, { readable: false });
      assert.ok(await pageSays(page, says), `the page says ${(await layout(page)).says}`);
      await pressKeys(page, ['Escape']);
      await waitForState(page, 'ended');
      const gone = await waitUntil(async () => {
        const now = await layout(page);
        return now.says === null && now.buttons.every((b) => !b.shown);
      }, 5_000);
      assert.ok(gone, `after the end: ${JSON.stringify(await layout(page))}`);
      await page.close();
    });
  }
});

// The buttons on a phone, read from the page's text (the overlay is too small to read there)
// and the picture.
describe('the swarm on a phone', () => {
  let opened;
  beforeEach(async () => { opened = await openSwarm(phone, { readable: false }); });
  afterEach(async () => { await opened?.page.close(); });

  const buttonPoint = (page, label) => page.evaluate((label) => {
    const b = [...document.querySelectorAll('#controls button')].find((e) => e.textContent === label);
    const r = b.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, label);
  const tap = async (page, point) => (await touchAndHoldAt(page, point))();
  const count = async (page) => Number(/Total Bodies: (\d+)/.exec((await layout(page)).says ?? '')?.[1] ?? -1);
  // The count once it has stopped changing: the same over a second of the page's text, which
  // follows the frames a few times a second, however slowly a busy machine draws them.
  const settledCount = async (page) => {
    let last = await count(page), since = Date.now();
    await waitUntil(async () => {
      const now = await count(page);
      if (now !== last) [last, since] = [now, Date.now()];
      return Date.now() - since >= 1000;
    }, 20_000, 100);
    return last;
  };

  // A tap on the canvas leaves the pointer there, and the ring round it; the circle appears
  // in the ring's empty middle before the swarm's push takes it out. Far from the corner, where
  // a finger mapped at the device pixel ratio instead of the window's scale lands 90 px off;
  // and with the whole ring inside the window, whose edge would cut a changing part of it out
  // of the picture, so that its median would never hold still.
  test('a tap on Circle adds one circle where the finger last was, a held one repeats', async () => {
    const { page } = opened;
    const [cx, cy] = [1000, 450];
    const at = await pagePoint(page, cx, cy);
    await tap(page, at);
    await ringSettles(page, cx, cy, 170, 245);
    // The circles' pixels within 80 px of the point: how many, and their middle.
    const middle = ({ picture, windowWidth }) => {
      const s = picture.width / windowWidth;
      let n = 0, x = 0, y = 0;
      for (let py = Math.round((cy - 80) * s); py < Math.round((cy + 80) * s); ++py) {
        for (let px = Math.round((cx - 80) * s); px < Math.round((cx + 80) * s); ++px) {
          if (Math.hypot(px / s - cx, py / s - cy) < 80 && picture.hexAt(px, py) === bodyColors[0]) {
            ++n, x += px / s, y += py / s;
          }
        }
      }
      return { n, off: n ? Math.hypot(x / n - cx, y / n - cy) : 0 };
    };
    // The circles flung on their way to the ring pass through its middle a while.
    const clear = await waitUntil(async () => middle(await canvasPicture(page)).n === 0, 20_000);
    assert.ok(clear, 'circles in the ring\'s middle before the tap');
    await tap(page, await buttonPoint(page, 'Circle'));
    const seen = await waitUntil(async () => {
      const m = middle(await canvasPicture(page));
      return m.n > 0 && m;
    }, 3_000, 0);
    assert.ok(seen && seen.off < 40, `no circle appeared where the finger was: ${JSON.stringify(seen)}`);
    assert.ok(await waitUntil(async () => (await count(page)) === 201, 5_000), `bodies: ${await count(page)}`);
    await new Promise((done) => setTimeout(done, 1000));
    assert.equal(await count(page), 201, 'one tap added more than one');
    const lift = await touchAndHoldAt(page, await buttonPoint(page, 'Circle'));
    await new Promise((done) => setTimeout(done, 1500));
    await lift();
    const held = await settledCount(page);
    assert.ok(held > 205, `bodies after holding Circle: ${held}`);
    await new Promise((done) => setTimeout(done, 1000));
    assert.equal(await count(page), held, 'it went on adding after the finger lifted');
  });

  // A keyboard (or a screen reader, which clicks) works the buttons too: Enter and Space on
  // the focused one.
  test('a tap on Block adds one block, and a held one repeats; Enter and Space press it', async () => {
    const { page } = opened;
    await tap(page, await buttonPoint(page, 'Block'));
    assert.ok(await waitUntil(async () => (await count(page)) === 201, 5_000), `bodies: ${await count(page)}`);
    await page.evaluate(() => [...document.querySelectorAll('#controls button')][1].focus());
    await page.keyboard.press('Enter');
    await page.keyboard.press('Space');
    assert.ok(await waitUntil(async () => (await count(page)) === 203, 5_000), `bodies: ${await count(page)}`);
    const lift = await touchAndHoldAt(page, await buttonPoint(page, 'Block'));
    await new Promise((done) => setTimeout(done, 1500));
    await lift();
    assert.ok(await waitUntil(async () => (await count(page)) > 207, 5_000), `bodies: ${await count(page)}`);
  });

  // The page loses the focus while a finger holds Circle (another app comes to the front, say)
  // and sees no more of that finger: the button is let go, as the program lets go of a key.
  test('Circle held while the page loses the focus adds no more once the focus is back', async () => {
    const { page } = opened;
    const finger = await page.touchscreen.touchStart(...Object.values(await buttonPoint(page, 'Circle')));
    assert.ok(await waitUntil(async () => (await count(page)) > 205, 10_000), `bodies: ${await count(page)}`);
    await loseFocus(page);
    const after = await settledCount(page);
    await new Promise((done) => setTimeout(done, 1000));
    assert.equal(await count(page), after, 'circles keep coming with no button held');
    assert.equal(await page.$eval('#controls .held', (b) => b.textContent).catch(() => null), null,
                 'Circle still shown held');
    await finger.end();
  });

  // The ring follows the finger on the canvas, moved while another finger holds Circle. Held,
  // Circle adds a body at every repeat, into the ring's middle: it is let go once it has, so
  // that the ring can settle, the finger still on the canvas.
  test('a finger may hold Circle while another moves the pointer', async () => {
    const { page } = opened;
    const button = await page.touchscreen.touchStart(...Object.values(await buttonPoint(page, 'Circle')));
    const point = await pagePoint(page, 900, 300);
    const finger = await page.touchscreen.touchStart(point.x, point.y);
    const target = await pagePoint(page, 400, 400);
    await finger.move(target.x, target.y);
    assert.ok(await waitUntil(async () => (await count(page)) > 205, 10_000), `bodies: ${await count(page)}`);
    await button.end();
    const quarters = await ringSettlesRound(page, target, [bodyColors[1]]);
    assert.ok(quarters.every((q) => q.count > 0), `quarters round the finger ${JSON.stringify(quarters)}`);
    await finger.end();
  });

  // Letterboxed in full screen: the landscape phone's screen is wider than 16:9.
  test('Full screen enters and leaves full screen; the sketch still sees 1280 x 720', async () => {
    const { page } = opened;
    await page.setViewport(landscape);
    // The page lays itself out anew on the resize that follows.
    assert.ok(await waitUntil(async () => {
      const { canvas, buttons } = await layout(page);
      return buttons[2].left >= canvas.right;
    }, 5_000), 'the buttons are not beside the canvas');
    await tap(page, await buttonPoint(page, 'Full screen'));
    assert.ok(await waitUntil(() => isFullscreen(page), 10_000), 'not full screen');
    // As large as the screen holds beside the buttons, with no status line under it.
    const free = async () => 844 - (await page.$eval('#side', (e) => e.getBoundingClientRect().width));
    const full = await waitUntil(async () => {
      const c = await canvasPicture(page);
      return Math.max(c.width / (await free()), c.height / 390) > 0.99 && c;
    }, 10_000);
    assert.ok(full, `the canvas in full screen: ${JSON.stringify(await canvasPicture(page))}, ${await free()} px free`);
    assert.deepEqual([full.windowWidth, full.windowHeight], [1280, 720]);
    assert.ok(Math.abs(full.width / full.height - 16 / 9) < 0.01, `shown ${full.width} x ${full.height}`);
    const { buttons } = await layout(page);
    assert.ok(buttons.every((b) => b.shown && b.right <= 844 && b.bottom <= 390), 'the buttons are not on the screen');
    await tap(page, await buttonPoint(page, 'Full screen'));
    assert.ok(await waitUntil(async () => !(await isFullscreen(page)), 10_000), 'still full screen');
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
  });
});


// Screens larger, taller and smaller than the canvas, and one that changes under an open page.
describe('the swarm on large, tall and changing screens', () => {
  // The ring round a pointer off the centre, read from the screen alone: the pointer's page
  // point, and the picture's pixel shown there. The rectangles, as in the touch tests.
  const ringsThePointer = async (page, what) => {
    const point = await pagePoint(page, 900, 300);
    await page.mouse.move(point.x, point.y, { steps: 4 });
    const quarters = await ringSettlesRound(page, point, [bodyColors[1]]);
    const medians = quarters.map((q) => q.median);
    assert.ok(quarters.every((q) => q.count > 0) && Math.max(...medians) <= 1.3 * Math.min(...medians),
              `${what}: quarters round the pointer ${JSON.stringify(quarters)}`);
  };

  // Full screen: the canvas as large as the screen holds in the window's aspect, centred
  // (letterboxed above and below on a screen taller than 16:9), its framebuffer capped, and
  // the pointer where it is on screen.
  for (const [name, viewport] of [
    ['a 1920 x 1080 screen', { width: 1920, height: 1080, deviceScaleFactor: 1 }],
    ['a 1280 x 1024 screen, taller than 16:9', { width: 1280, height: 1024, deviceScaleFactor: 1 }],
  ]) {
    test(`in full screen on ${name} the canvas fills it and the ring forms round the pointer`, async () => {
      const { page, log } = await openSwarm(viewport, { readable: false });
      await page.focus('#canvas');
      await page.keyboard.press('t');
      assert.ok(await waitUntil(() => isFullscreen(page), 10_000), 'not full screen');
      const { width, height } = viewport;
      const fits = Math.min(width, (height * 16) / 9);
      const shown = await waitUntil(async () => {
        const c = await canvasPicture(page);
        return Math.abs(c.width - fits) < 1 && Math.abs(c.left - (width - c.width) / 2) < 1 &&
               Math.abs(c.top - (height - c.height) / 2) < 1 && c;
      }, 10_000);
      assert.ok(shown, `the canvas in full screen on ${width} x ${height}: ${JSON.stringify(await canvasPicture(page))}`);
      assert.deepEqual([shown.windowWidth, shown.windowHeight], [1280, 720]);
      assertFramebuffer(shown, viewport.deviceScaleFactor, name);
      await ringsThePointer(page, name);
      assert.deepEqual(log.errors, []);
      await page.close();
    });
  }

  test('a page resized after it opened rings the pointer where it is on screen', async () => {
    const { page } = await openSwarm(desktop, { readable: false });
    await page.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
    const shown = await waitUntil(async () => {
      const c = await canvasPicture(page);
      return Math.abs(c.width - 800) < 1 && c.framebufferWidth === 800 && c;
    }, 10_000);
    assert.ok(shown, `the canvas after the resize: ${JSON.stringify(await canvasPicture(page))}`);
    await ringsThePointer(page, 'resized to 800 x 600');
    await page.close();
  });

  // The page's text takes over where the overlay's glyphs would show under 8 CSS pixels: a
  // canvas under 731 px wide. A desktop has the keys, and no buttons for the text to name.
  // Each viewport is tall enough for the heading and the rest under a canvas as wide as it.
  for (const [canvasWidth, viewport] of [
    [560, { width: 560, height: 500 }],
    [720, { width: 720, height: 600 }],
    [745, { width: 745, height: 600 }],
  ]) {
    const glyph = (14 * canvasWidth) / 1280;
    test(`a desktop canvas ${canvasWidth} px wide, glyphs of ${glyph.toFixed(2)} px: ` +
         `${glyph < 8 ? 'the page says the overlay, naming the keys' : 'no text of the page'}`, async () => {
      const { page } = await openSwarm(viewport, { readable: false });
      const { canvas, buttons, says } = await layout(page);
      assert.ok(buttons.every((b) => !b.shown), 'buttons on a desktop');
      if (glyph >= 8) {
        assert.ok(Math.abs(canvas.right - canvas.left - canvasWidth) < 1, `canvas ${JSON.stringify(canvas)}`);
        assert.equal(says, null);
        return page.close();
      }
      assert.ok(await pageSays(page, /^Press \[c\] for circles\nPress \[b\] for blocks\nTotal Bodies: 200\nTotal Joints: 0\nFPS: \d+\.\d$/),
                `the page says ${(await layout(page)).says}`);
      await page.close();
    });
  }

  // A laptop's touch screen: its main pointer is the mouse ((pointer: coarse) does not
  // match), and the buttons come once a finger has touched the page.
  test('a finger on a touch laptop brings the buttons, and the text names them', async () => {
    const { page } = await openSwarm({ width: 720, height: 425, deviceScaleFactor: 1 }, { readable: false });
    assert.equal(await page.evaluate(() => window.matchMedia('(pointer: coarse)').matches), false);
    assert.ok((await layout(page)).buttons.every((b) => !b.shown), 'buttons before any touch');
    const at = await pagePoint(page, 640, 360);
    await page.touchscreen.tap(at.x, at.y);
    const shown = await waitUntil(async () => {
      const { buttons } = await layout(page);
      return buttons.every((b) => b.shown) && buttons;
    }, 5_000);
    assert.ok(shown, 'no buttons after a finger touched the page');
    assert.deepEqual(shown.map((b) => b.label), ['Circle', 'Block', 'Full screen']);
    assert.ok(await pageSays(page, /^Circle: adds circles\nBlock: adds blocks\nTotal Bodies: 200\n/),
              `the page says ${(await layout(page)).says}`);
    await page.close();
  });
});
