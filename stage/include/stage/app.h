// The application frame: the main loop and the app object it drives, in the window of
// stage/window.h.
//
// Frame order: update (the window is shown after the first), clear to the background when
// the automatic background is on, the default screen view, draw, frame-rate meter, swap,
// then poll the window system, which delivers input between one draw and the next update.
// Everything runs on the main thread.
#pragma once

#include "stage/events.h"
#include "stage/window.h" // the window the loop runs in

#include <memory>

namespace stage {

/// The app's base. The platform calls the handlers on the main thread, between frames for
/// input. Positions are the window's pixels (window.h).
class BaseApp {
public:
    virtual ~BaseApp();

    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}

    virtual void windowResized(int width, int height) { (void)width, (void)height; }

    virtual void keyPressed(int key) { (void)key; }
    virtual void keyReleased(int key) { (void)key; }

    virtual void mouseMoved(int x, int y) { (void)x, (void)y; }
    virtual void mouseDragged(int x, int y, int button) { (void)x, (void)y, (void)button; }
    virtual void mousePressed(int x, int y, int button) { (void)x, (void)y, (void)button; }
    virtual void mouseReleased(int x, int y, int button) { (void)x, (void)y, (void)button; }
    virtual void mouseScrolled(int x, int y, float scrollX, float scrollY) {
        (void)x, (void)y, (void)scrollX, (void)scrollY;
    }
    virtual void mouseEntered(int x, int y) { (void)x, (void)y; }
    virtual void mouseExited(int x, int y) { (void)x, (void)y; }

    virtual void dragEvent(const DragInfo& info) { (void)info; }

    /// The pointer as the app last saw it: set from each moved, dragged, pressed and released
    /// event (truncated towards zero) before the handler of that name runs.
    int mouseX = 0;
    int mouseY = 0;

    // Called by the platform's listeners; they record the pointer, then call the handler.
    void onMouseMoved(MouseEventArgs& args);
    void onMouseDragged(MouseEventArgs& args);
    void onMousePressed(MouseEventArgs& args);
    void onMouseReleased(MouseEventArgs& args);
};

/// Runs the app until the window closes (or another program destroys it), Escape is pressed
/// or a termination signal arrives, paced by vertical sync (or, where the swap does not wait,
/// by the monitor's refresh rate). Takes ownership and releases the app at the end. Returns 0.
/// In a browser it returns to the browser, which calls a frame at each display refresh, and
/// never comes back: after the last frame the app is released, the window closed and the
/// page told that the program has ended.
int runApp(std::shared_ptr<BaseApp> app);
int runApp(BaseApp* app);

// Stepping, for tests and benchmarks: runApp is startApp, stepApp until it returns false,
// then finishApp. Steps are not paced.
/// Takes shared ownership, registers the app's handlers on events() and calls setup.
void startApp(std::shared_ptr<BaseApp> app);
/// One frame (update, draw, swap, poll). Returns false once the app should end.
bool stepApp();
/// Runs the app's exit once, unregisters it and drops the platform's reference.
void finishApp();
/// The running app, or null.
std::shared_ptr<BaseApp> getApp();

/// Asks the loop to end after the current frame.
void requestExit();
bool isExitRequested();

} // namespace stage
