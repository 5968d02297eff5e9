// The page's buttons, Circle, Block and Full screen: the keys c, b and t for a hand without a
// keyboard.
const controls = document.getElementById('controls');

// A device whose pointer is a finger, or any once a finger has touched it.
const coarse = window.matchMedia('(pointer: coarse)');
let touchSeen = false;

/// Whether the page's buttons are wanted.
export const wanted = () => coarse.matches || touchSeen;

/// Makes the buttons work: each presses its key through `press(value, down)`. `changed()` is
/// told when whether they are wanted may have changed.
export function work({ press, changed }) {
  coarse.addEventListener('change', changed);
  window.addEventListener('touchstart', () => {
    if (!touchSeen) {
      touchSeen = true;
      changed();
    }
  }, { capture: true, passive: true });

  // A button is its key: pressed while a pointer holds it, repeated after a pause as a held
  // key is, and let go when the pointer is; activated by the keyboard or a screen reader
  // (a click of no pointer), pressed and let go at once. Full screen only on a click, which
  // is the gesture a browser lets fill the screen.
  const repeatDelay = 500, repeatInterval = 1000 / 30;
  const held = new Map(); // button -> { pointerId, timer }
  function letGo(button) {
    const hold = held.get(button);
    if (!hold) return;
    clearTimeout(hold.timer);
    held.delete(button);
    button.classList.remove('held');
    press(Number(button.dataset.key), false);
  }
  for (const button of controls.querySelectorAll('button')) {
    const key = Number(button.dataset.key);
    const repeats = button.hasAttribute('data-repeat');
    button.addEventListener('pointerdown', (event) => {
      // No mouse events of its own follow, which would move the program's pointer here.
      event.preventDefault();
      if (!repeats || event.button !== 0 || held.has(button)) return;
      button.setPointerCapture(event.pointerId);
      const hold = { pointerId: event.pointerId };
      const again = () => {
        press(key, true);
        hold.timer = setTimeout(again, repeatInterval);
      };
      press(key, true);
      hold.timer = setTimeout(again, repeatDelay);
      held.set(button, hold);
      button.classList.add('held');
    });
    for (const name of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      button.addEventListener(name, (event) => {
        if (held.get(button)?.pointerId === event.pointerId) letGo(button);
      });
    }
    button.addEventListener('click', (event) => {
      if (repeats && event.detail !== 0) return; // a pointer's, pressed above
      press(key, true);
      press(key, false);
    });
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  // The program lets go of what was held when the page loses the focus; so do the buttons.
  window.addEventListener('blur', () => held.forEach((_, button) => letGo(button)));
}
