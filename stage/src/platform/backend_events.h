// What a backend reports to the portable core: the one header through which the window
// system's code reaches it (what the core asks of a backend is platform.h). Crossing it: the
// frames the backend's loop calls and the end of a loop that never returns; the framebuffer's
// new size, the pixels of a framebuffer the window's view is scaled onto, and the end of a
// full screen the window system left by itself; a window another program destroyed; a
// context the window system took away and gave back; and the input, in framebuffer pixels
// and stage's key and button values, with the rules every backend shares
// (core/input_rules.h). A backend keeps what only it can know (the key a character belongs to,
// say) in its own state; the core keeps the rest. Internal to stage.
#pragma once

#include "core/input_rules.h"
#include "stage/events.h"

namespace stage::detail {

// The loop (app.cpp), which platform::runLoop drives.
/// One frame of the running app: update, draw, swap, poll. `paced` also waits out what the
/// swap's vertical sync did not. False, before any of it, once the app should end. `drew`,
/// when given, tells whether the frame was drawn (a hidden, minimised or lost window's is not).
bool stepFrame(bool paced, bool* drew = nullptr);
/// The loop of a backend whose runLoop() never returns (a browser's) has ended for good: the
/// app goes (its bodies, then its world), then the shutdown routine, which such a backend
/// never runs at exit, closes the window, as runApp's return and the exit do on the desktop.
void loopEnded();

// The window (window.cpp).
/// The framebuffer now measures width x height; fires windowResized unless that size was
/// already reported.
void framebufferResized(int width, int height);
/// The window's view is drawn onto a framebuffer of width x height pixels, scaled to fill
/// it, while the window keeps the size framebufferResized reported (a browser's canvas holds
/// the device pixels it covers on the page); 0 x 0: the window's own pixels, one per unit.
void drawingSurfaceResized(int width, int height);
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

// The input (input.cpp).
void keyPressed(int key);
void keyReleased(int key);
/// A move while a button is held is delivered as a drag.
void pointerMoved(float x, float y);
/// A press of the physical `button` (stage's numbering), delivered as clickedButton() has it;
/// a press of it still held is released first (DeliveredButtons::press says why).
void buttonPressed(float x, float y, int button, ClickModifiers modifiers);
/// A release of the physical `button`, delivered as the button its press was delivered as;
/// dropped when no press of it was delivered (input_rules.cpp says why).
void buttonReleased(float x, float y, int button);
void scrolled(float x, float y, float scrollX, float scrollY);
void pointerEntered(float x, float y);
void pointerExited(float x, float y);
void filesDropped(DragInfo& info);
/// The window lost the input focus and will see no more releases: every button delivered
/// as held is released at the pointer. The backend releases the keys it delivered first,
/// since only it knows which those are.
void focusLost();

} // namespace stage::detail
