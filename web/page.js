// The page's script: it loads the page's modules, each of one job, and joins them.
//   status.js    the status line;
//   program.js   the program's contract on window.Module, and the program's loading;
//   layout.js    the canvas's size and what the page shows beside it;
//   controls.js  the buttons, for a hand without a keyboard;
//   offline.js   the service worker's registration.
// The page's every file is asked for with this script's own query, the name of the build the
// service worker gave the page from (sw.js), or none: a page never runs files of two builds.
// Modules that imported each other would ask without it, so they are imported here alone.
const tag = new URL(import.meta.url).search;
const status = await import(`./status.js${tag}`);
status.say('loading');
const modules = await Promise.all(
    ['program', 'layout', 'controls', 'offline'].map((name) => import(`./${name}.js${tag}`)))
  .catch((error) => console.error(`swarm: the page's scripts did not load: ${error}`));
if (modules) {
  const [program, layout, controls, offline] = modules;
  let fit = () => {};
  program.start({
    tag,
    say: status.say,
    heard: (state) => {
      fit(); // the status line's height, the words of a program that now writes, the end
      if (state !== 'loading' && state !== 'waiting') offline.keep();
    },
  });
  fit = layout.keepLaidOut({ buttons: controls.wanted, ended: status.ended });
  controls.work({ press: (key, down) => window.Module.stageKey?.(key, down), changed: fit });
} else {
  status.say('no-program');
}
