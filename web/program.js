// The program's contract on window.Module: what the page gives the program (swarm.js and
// swarm.wasm, built by Emscripten), what the program gives the page, and the program's
// loading. What the program (C++ through EM_ASM/EM_JS) may use:
//
//   Module.canvas                 the canvas it draws on. WebGL fixes multisampling when a
//     context is made, so when the sketch's antialiasing changes, the program puts a copy of the
//     canvas (the same id, size and attributes) in its place with a context that matches, and
//     Module.canvas is the copy: the page looks the canvas up, and listens to its events where
//     they pass, rather than holding the element.
//   Module.stageStatus(state[, detail])  the status line's state (status.js): 'running' once
//     the first frame is drawn, 'ended' once the loop has stopped and the world is released,
//     'no-webgl', or 'error' with what stopped it ('out-of-memory' where it says the memory
//     could not grow).
//   Module.stageFullscreenTarget  the element that fills the screen: the canvas with the
//     page's buttons and text, so that a hand without a keyboard keeps them there.
//   Module.print, Module.printErr  write to console.log and console.error.
//
// What the program adds to Module, for the page and for the tests and benchmarks that drive it:
//   Module.stageKey(value, down)  a key pressed or released, as the keyboard's keys are (the
//     page's buttons);
//   Module.stageBitmapText()      { text, cellHeight, windowWidth }: what the last frame wrote,
//     the font's cell height and the window's width in the program's pixels (the page's text
//     beside a canvas too small to read);
//   Module.stageWindowSize()      [width, height] of the program's window;
//   Module.stageSetLogLevel(level)  stage's threshold, 0 verbose;
//   Module.stageLastDrawMs()      the last frame's draw, in ms (the page's benchmark);
//   Module.swarmTestScene(bytes, x, y)  the sketch's (app/main.cpp), for the picture tests
//     only: the running sketch makes way for the first scene of a file swarm-bench saved,
//     held still with the pointer at (x, y); false, with a line on the console, for bytes of
//     no scene.
// A further hook for tests or benchmarks is added by the program the same way, and named here.
//
// The page itself sets 'context-lost' and 'context-restored' from the canvas's own events (and
// keeps a lost context restorable), an error on an uncaught error or an abort, and the states
// of a program that does not come: 'waiting' after `patience` with no byte of it,
// 'no-program' when it cannot be fetched, 'broken-program' when it is no program the browser
// can run. Emscripten's own reasons go to the console, for whoever reads it.
//
// The program's window is 1280 × 720 whatever the canvas's size: the page shows the canvas at
// most 1280 × 720 CSS pixels (layout.js), and the program sizes its framebuffer to the device
// pixels it covers and maps pointer positions back to its window (stage/src/platform/web/).

// How long the page waits for the program without a byte of it coming before it says so: a
// page that shows nothing new for half a minute has lost most people.
export const patience = 30_000;

/// Starts the program: `tag` is the build's query (`?build=...`) every file of it is asked for
/// with, or ''; `say(state, detail)` sets the status line (status.js); `heard(state)` is told
/// of every state the program or its loading gives, once it is on the status line.
export function start({ tag, say, heard }) {
  const canvas = document.getElementById('canvas');
  let waiting;
  const report = (state, detail) => {
    if (!say(state, detail)) return;
    if (state !== 'loading' && state !== 'waiting') clearTimeout(waiting);
    heard(state);
  };
  // Nothing of the program for `patience`: the page says so, and goes on waiting.
  const stillWaiting = () => {
    clearTimeout(waiting);
    waiting = setTimeout(() => report('waiting'), patience);
  };
  const failed = (state, reason) => {
    console.error(`swarm: ${reason}`);
    report(state);
  };

  // The canvas's own, whichever canvas is the program's now (Module.canvas): the program puts
  // a new one in its place when the sketch's antialiasing changes.
  const ofCanvas = (listener) => (event) => {
    if (event.target === window.Module.canvas) listener(event);
  };
  document.addEventListener('webglcontextlost', ofCanvas((event) => {
    event.preventDefault(); // without it the browser never restores the context
    report('context-lost');
  }), true);
  document.addEventListener('webglcontextrestored', ofCanvas(() => report('context-restored')), true);
  window.addEventListener('error', (event) => report('error', event.message));
  window.addEventListener('unhandledrejection', (event) => report('error', String(event.reason)));

  // The WebAssembly, fetched and compiled here rather than by Emscripten's loader, so that a
  // missing, broken or silent program gets a sentence of its own; each piece that arrives
  // restarts the wait. Its type is the one the browser needs to compile it as it arrives,
  // whatever the host says it is.
  async function instantiate(imports) {
    let response;
    try {
      response = await fetch(`swarm.wasm${tag}`, { credentials: 'same-origin' });
    } catch (error) {
      throw Object.assign(new Error(`swarm.wasm did not come: ${error}`), { state: 'no-program' });
    }
    if (!response.ok) {
      throw Object.assign(new Error(`swarm.wasm: ${response.status} ${response.statusText}`), { state: 'no-program' });
    }
    const counted = response.body.pipeThrough(new TransformStream({
      transform(piece, onward) {
        if (document.body.dataset.state === 'waiting') report('loading');
        stillWaiting();
        onward.enqueue(piece);
      },
      flush: () => clearTimeout(waiting), // all of it here: what is left is the browser's
    }));
    try {
      return await WebAssembly.instantiateStreaming(
          new Response(counted, { headers: { 'Content-Type': 'application/wasm' } }), imports);
    } catch (error) {
      const broken = error instanceof WebAssembly.CompileError || error instanceof WebAssembly.LinkError;
      throw Object.assign(new Error(`swarm.wasm: ${error}`), { state: broken ? 'broken-program' : 'no-program' });
    }
  }

  window.Module = {
    canvas,
    stageFullscreenTarget: document.getElementById('stage'),
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => report('error', String(what)),
    stageStatus: report,
    instantiateWasm(imports, receive) {
      instantiate(imports).then(({ instance, module }) => receive(instance, module),
                                (error) => failed(error.state, error.message));
      return {}; // its exports come with receive()
    },
  };

  stillWaiting();
  const script = document.createElement('script');
  script.src = `swarm.js${tag}`;
  script.async = true;
  script.onerror = () => failed('no-program', 'swarm.js did not load');
  document.body.append(script);
}
