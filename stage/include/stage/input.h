// Input: the pointer and key state that the platform keeps, and the entry points through
// which input enters the platform. The window system's callbacks feed these entry points;
// a test may feed them too and exercise the same path. Main thread only.
#pragma once

namespace stage {

/// For getMousePressed: whether any button at all is held.
constexpr int AnyMouseButton = -1;
/// For getKeyPressed: whether any key at all is held.
constexpr int AnyKey = -1;

/// The last pointer position in the window's whole pixels; 0 until the first mouse event.
int getMouseX();
int getMouseY();
/// The position before the latest mouse event.
int getPreviousMouseX();
int getPreviousMouseY();

/// Whether `button` (a MouseButton) is held, or with AnyMouseButton (-1) any button.
bool getMousePressed(int button = AnyMouseButton);
/// Whether a key (as delivered in KeyEventArgs) is held, or with AnyKey (-1) any key.
bool getKeyPressed(int key = AnyKey);

// Entry points. Each updates the input state, then notifies the matching event of events().
// Positions are the window's pixels; fractions are truncated towards zero for the state. A key
// or button pressed here is held until it is released here or the window loses the focus.
void notifyKeyPressed(int key);
void notifyKeyReleased(int key);
/// A move while a button is held is delivered as a drag.
void notifyMouseMoved(float x, float y);
void notifyMouseDragged(float x, float y, int button);
void notifyMousePressed(float x, float y, int button);
void notifyMouseReleased(float x, float y, int button);
void notifyMouseScrolled(float x, float y, float scrollX, float scrollY);
void notifyMouseEntered(float x, float y);
void notifyMouseExited(float x, float y);
void notifyWindowResized(int width, int height);

/// Forgets held keys and buttons (their releases to come deliver nothing) and puts the pointer
/// back at (0, 0).
void resetInput();

} // namespace stage
