// The page's layout: the canvas as large as fits, at most 1280 × 720 CSS pixels but in full
// screen, with what the page shows beside it, and the page's words for what the overlay says
// where its glyphs would be too small to read.
const width = 1280, height = 720; // the program's window, whose aspect the canvas keeps
const smallestGlyph = 8; // CSS pixels: below that, the page says what the overlay says

const stage = document.getElementById('stage');
const side = document.getElementById('side');
const controls = document.getElementById('controls');
const says = document.getElementById('says');
const about = document.getElementById('about');
const statusLine = document.getElementById('status');
const licence = document.getElementById('licence');

/// Lays the page out now and again whenever what it depends on changes: `buttons()` whether
/// the page's buttons are wanted, `ended()` whether the toy has ended, and what the program's
/// overlay writes (window.Module.stageBitmapText). Returns fit(), which lays it out again.
export function keepLaidOut({ buttons, ended }) {
  // The glyphs' height on screen, in CSS pixels, at a canvas width.
  function glyphHeight(canvasWidth) {
    const text = window.Module?.stageBitmapText?.();
    const cell = text?.cellHeight || 14, windowWidth = text?.windowWidth || width;
    return cell * canvasWidth / windowWidth;
  }

  // Shows the page's parts given (`buttons`, `text`: the overlay's words, `caption`: the
  // heading, what to do and the licence), under the canvas or `beside` it, with the canvas
  // as large as fits beside them. Returns the canvas's width, 0 where they do not fit.
  function place({ buttons = false, text = false, caption = false, beside = false } = {}) {
    const full = document.fullscreenElement === stage;
    controls.hidden = !buttons;
    says.hidden = !text;
    about.hidden = licence.hidden = !caption || full;
    side.hidden = controls.hidden && says.hidden && about.hidden;
    stage.classList.toggle('beside', !side.hidden && beside);
    const areaWidth = window.innerWidth;
    const areaHeight = window.innerHeight - (full ? 0 : statusLine.offsetHeight + licence.offsetHeight);
    let free = [areaWidth, areaHeight];
    if (!side.hidden) {
      if (beside && side.offsetHeight > areaHeight) return 0;
      free = beside ? [areaWidth - side.offsetWidth, areaHeight] : [areaWidth, areaHeight - side.offsetHeight];
    }
    const scale = Math.max(0, Math.min(full ? Infinity : 1, free[0] / width, free[1] / height));
    const style = document.documentElement.style;
    style.setProperty('--canvas-width', width * scale + 'px');
    style.setProperty('--canvas-height', height * scale + 'px');
    return width * scale;
  }

  // The parts under the canvas or beside it, whichever leaves it larger: its width, and the
  // parts as placed.
  function placeBest(parts) {
    const [under, beside] = [false, true].map((b) => ({ width: place({ ...parts, beside: b }), parts: { ...parts, beside: b } }));
    return beside.width > under.width ? beside : under;
  }

  // What the page shows beside the canvas, the most first: the buttons where a hand has no
  // keyboard, the overlay's words where its glyphs would be too small to read, the caption.
  // The first set that leaves the canvas at least half the width it has alone is taken: the
  // caption is left out first, then the words, then the buttons, so that a small viewport
  // gets a small canvas, not none. A program that writes nothing, or no more, needs no words.
  function fit() {
    const wanted = buttons() && !ended();
    const drawsText = !ended() && Boolean(window.Module?.stageBitmapText?.().text);
    const alone = place();
    const withWords = (parts) => drawsText && glyphHeight(placeBest(parts).width) < smallestGlyph
        ? { ...parts, text: true } : parts;
    const sets = [withWords({ buttons: wanted, caption: true }), withWords({ buttons: wanted }), { buttons: wanted }];
    const chosen = sets.map(placeBest).find((best) => best.width >= alone / 2);
    place(chosen?.parts);
    showOverlayText();
  }

  // What the overlay says, in the page's text, with the buttons' labels for their keys when
  // they are shown: "Press [c] for circles" is "Circle: adds circles". A few times a second.
  const labels = new Map([...controls.querySelectorAll('button')].map(
      (b) => [String.fromCharCode(Number(b.dataset.key)), b.textContent]));
  function showOverlayText() {
    const text = window.Module?.stageBitmapText?.().text;
    if (says.hidden || text === undefined) return;
    const lines = text.split('\n').filter((line) => line.trim() !== '').map((line) => {
      const key = /^Press \[(.)\] for (.*)$/.exec(line);
      return key && !controls.hidden && labels.has(key[1])
          ? `${labels.get(key[1])}: adds ${key[2]}` : line;
    }).join('\n');
    if (says.textContent !== lines) says.textContent = lines;
  }
  setInterval(showOverlayText, 250);

  // What to do: by the buttons where they are wanted, by the pointer and keys elsewhere.
  function sayWhatToDo() {
    for (const line of about.querySelectorAll('[data-with]')) {
      line.hidden = (line.dataset.with === 'buttons') !== buttons();
    }
  }
  const fitAll = () => {
    sayWhatToDo();
    fit();
  };
  window.addEventListener('resize', fitAll);
  document.addEventListener('fullscreenchange', fitAll);
  fitAll();
  return fitAll;
}
