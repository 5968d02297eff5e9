// The status line: one sentence for each state of the page, meant for whoever plays, and the
// state itself in document.body.dataset.state (for the page's own layout, and for tests).
//   loading           at start, until the first frame is drawn;
//   waiting           the program has not come for as long as a person waits for a page
//                     (program.js): it may still come, and the page still starts if it does;
//   running           once the first frame is drawn;
//   context-lost, context-restored   the canvas's WebGL context taken away and given back;
//   no-webgl          no WebGL context could be made;
//   no-program        the program could not be fetched (missing, or no network);
//   broken-program    it came, but is no program this browser can run;
//   ended             the loop has stopped and the world is released;
//   out-of-memory     the memory could not grow;
//   error             anything else that stops it, with what it said.
// The last five end the toy: the first of them stays, whatever is said after it (an abort
// goes on to throw, which would say it again in other words).
const line = document.getElementById('status');

const sentences = {
  'loading': 'Loading swarm…',
  'waiting': 'The toy\'s program has not arrived yet: the network may be slow or gone. ' +
             'It starts if it still comes; reloading the page tries again.',
  'running': 'The swarm is running.',
  'context-lost': 'The browser took the WebGL context away; drawing resumes when it gives it back.',
  'context-restored': 'The browser gave the WebGL context back, and drawing has resumed.',
  'no-webgl': 'This browser gave the page no WebGL, so the swarm cannot be drawn.',
  'no-program': 'The toy\'s program could not be downloaded; check the connection and reload the page to try again.',
  'broken-program': 'The toy\'s program arrived damaged and cannot start; reload the page to try again.',
  'ended': 'The toy has ended; reload the page to start it again.',
  'out-of-memory': 'The toy ran out of memory and has stopped; reload the page to start it again.',
  'error': 'The toy stopped on an error',
};
const endings = ['no-program', 'broken-program', 'ended', 'out-of-memory', 'error'];

/// The page's state now.
export const state = () => document.body.dataset.state;

/// Whether the toy has ended, one way or another.
export const ended = () => endings.includes(state());

/// Sets the state, with what stopped the toy as `detail` for an error. A state this page does
/// not know is an error that names it. Returns whether the state changed.
export function say(state, detail) {
  if (ended()) return false;
  if (!(state in sentences)) [state, detail] = ['error', detail || state];
  // Memory that could not grow ends the program with "OOM", first through onAbort, then as
  // the error that the abort throws.
  if (state === 'error' && /\bOOM\b|out of memory/i.test(String(detail))) state = 'out-of-memory';
  if (state === 'error') {
    const reason = String(detail ?? '').replace(/[\s.]+$/, '');
    line.textContent = `${sentences.error}${reason ? ` (${reason})` : ''}; reload the page to start it again.`;
  } else {
    line.textContent = sentences[state];
  }
  document.body.dataset.state = state;
  return true;
}
