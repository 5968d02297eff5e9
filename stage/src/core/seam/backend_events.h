// What a backend reports to the core: one of the two headers through which they reach each
// other, both the core's (what the core asks of a backend is platform.h, which says who may
// include them). Crossing it: the frames the backend's loop calls and the end of a loop that
// never returns; the view (the window's size, its drawing surface and where the pointer finds
// it, core/view.h) and the end of a full screen the window system left by itself; a window
// another program destroyed; a context the window system took away and gave back; the input,
// in the backend's own pointer coordinates (which the view maps into the window's pixels),
// presses and releases by the physical key or button (with stage's value for what a key's
// press delivers), and the loss of focus, with the rules every backend shares
// (core/input_rules.h); and the operating system's termination requests. A backend keeps what
// only it can know (the key a character belongs to, say) in its own state; the core keeps the
// rest, what each press was delivered as among it. Internal to stage.
#pragma once

#include "core/input_rules.h"
#include "core/view.h"
#include "stage/events.h"

#include <string>
#include <vector>

namespace stage::detail {

// The loop (app.cpp), which platform::runLoop drives.
/// One frame of the running app: update, draw, swap, poll. `paced` also waits out what the
/// swap's vertical sync did not. False, before any of it, once the app should end. `drew`,
/// when given, tells whether the frame was drawn (a hidden, minimised or lost window's is not).
bool stepFrame(bool paced, bool* drew = nullptr);
/// The loop of a backend whose runLoop() never returns (a browser's) has ended for good, or
/// the process must end now (Windows' session ending): a termination request still pending is
/// taken (its log line), the app goes (its bodies, then its world), then the shutdown routine,
/// which such a backend never runs at exit, closes the window, as runApp's return and the exit
/// do on the desktop.
void loopEnded();

// The window (window.cpp).
/// The view is now `view`, made by one of core/view.h's rules: reported when the window
/// system says it may have changed (the last view again changes nothing). Fires
/// windowResized when the window's size is new.
void viewChanged(const View& view);
/// The window system left full screen by itself (a browser's own Escape, or its refusal):
/// the window is windowed again.
void fullscreenEnded();
/// Another program destroyed the window: nothing can be drawn or presented in it any more,
/// and the loop ends as after a close.
void windowLost();
/// The context is gone with every GL object in it (a browser took it away): the renderer
/// forgets its own, and the loop goes on updating without drawing.
void contextLost();
/// A new context took the lost one's place and is current: drawing resumes.
void contextRestored();

// The input (input.cpp). Positions are the backend's pointer coordinates, as the view's
// `shown` box has them.
/// A press of the physical `key` (the backend's own number for it, or noPhysicalKey), to be
/// delivered as `value` (a character, or one of stage's Key values; 0 for none), as
/// pressKey (core/input_rules.h) has it: `repeat` for the window system's auto-repeat. Whether
/// a press was delivered (a backend leaves the browser's own use of a key alone otherwise).
bool keyPressed(int key, int value, bool repeat);
/// A release of the physical `key`, delivered as the value its press was delivered as;
/// dropped when no press of it was delivered, or while another key holds that value.
void keyReleased(int key);
/// A move while a button is held is delivered as a drag, and goes on past the window's
/// edges; one off the window with none held is not the window's, and is dropped (a window
/// without pixels drops none).
void pointerMoved(double x, double y);
/// A press of the physical `button` (stage's numbering), delivered as clickedButton() has it;
/// a press of it still held is released first (pressButton, core/input_rules.h, says why).
void buttonPressed(double x, double y, int button, ClickModifiers modifiers);
/// A release of the physical `button`, delivered as the button its press was delivered as;
/// dropped when no press of it was delivered (input_rules.cpp says why), or while another
/// physical button holds that button.
void buttonReleased(double x, double y, int button);
void scrolled(double x, double y, float scrollX, float scrollY);
void pointerEntered(double x, double y);
void pointerExited(double x, double y);
/// Files dropped at (x, y).
void filesDropped(std::vector<std::string> files, double x, double y);
/// The window lost the input focus and will see no more releases: every key held, whether a
/// backend's press or the program's own, is released once, in the order pressed, then every
/// button, at the pointer.
void focusLost();

} // namespace stage::detail
