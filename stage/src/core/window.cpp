// The window as the portable code sees it: its settings, its view (core/view.h), mode and
// vertical sync, and the order of opening, full screen and closing. The window system's side
// is the backend's (platform.h).
#include "stage/window.h"

#include "core/context.h"
#include "core/loop_hooks.h"
#include "core/process.h"
#include "core/seam/backend_events.h"
#include "core/seam/platform.h"
#include "core/window_hooks.h"
#include "draw/draw_hooks.h"
#include "render/renderer.h"
#include "stage/events.h"
#include "stage/graphics.h"
#include "stage/input.h"

#include <algorithm>
#include <cstdlib>

namespace stage {

namespace {

detail::WindowState& state() {
    return detail::context().window;
}

void applySwapInterval() {
    detail::platform::setSwapInterval(state().verticalSync ? 1 : 0);
}

// The one writer of the view: the record, and the renderer's copy of what it draws for.
void setView(const detail::View& view) {
    state().view = view;
    detail::rendererSetView(view.width, view.height, view.surfaceWidth, view.surfaceHeight);
}

// A context is current and loaded: the renderer's defaults, then the style's multisampling and
// the default screen view, which the renderer draws with from then on.
void contextReady() {
    detail::rendererContextCreated();
    detail::rendererSetMultisampling(getAntiAliasing());
    setupScreen();
}

// The context is about to go: the drawers' objects in it first, then the renderer's.
void contextGoing() {
    detail::releaseGlyphAtlas();
    detail::rendererContextDestroyed();
}

void notifyResized() {
    ResizeEventArgs args;
    args.width = state().view.width;
    args.height = state().view.height;
    events().windowResized.notify(args);
}

} // namespace

bool createWindow(const WindowSettings& settings, std::string* error) {
    std::string ignored;
    std::string& reason = error ? *error : ignored;
    detail::initProcess();
    if (hasWindow()) {
        destroyWindow();
    }
    detail::View view;
    bool opened;
    {
        const detail::WindowSystemWait startingUp(true);
        opened = detail::platform::start(&reason) &&
                 detail::platform::openWindow(settings, view, &reason);
        if (opened && !detail::loadOpenGl(&reason)) {
            detail::platform::closeWindow(); // no window behind a failure
            opened = false;
        }
    }
    if (!opened) {
        return false;
    }

    detail::WindowState& win = state();
    win.open = true;
    win.lost = false;
    win.contextLost = false;
    detail::forgetDeliveredInput();
    win.settings = settings;
    win.mode = settings.mode;
    win.verticalSync = settings.verticalSync;
    applySwapInterval();
    setView(view); // the window's first: no resize to report
    contextReady();

    if (settings.mode == WindowMode::Fullscreen) {
        win.mode = WindowMode::Windowed;
        setFullscreen(true);
    }
    return true;
}

void setupOpenGL(const WindowSettings& settings) {
    std::string error;
    if (!createWindow(settings, &error)) {
        detail::os::reportStartFailure(("stage: " + error).c_str());
        std::exit(1);
    }
}

void setupOpenGL(int width, int height, WindowMode mode) {
    WindowSettings settings;
    settings.width = width;
    settings.height = height;
    settings.mode = mode;
    setupOpenGL(settings);
}

void destroyWindow() {
    detail::WindowState& win = state();
    if (!win.open) {
        return;
    }
    const detail::WindowSystemWait closing;
    detail::platform::makeContextCurrent();
    contextGoing();
    detail::platform::closeWindow();
    win.open = false;
    setView(detail::View{});
    win.mode = WindowMode::Windowed;
    win.shown = false;
}

bool hasWindow() {
    return state().open;
}

int getWidth() {
    return state().view.width;
}

int getHeight() {
    return state().view.height;
}

WindowMode getWindowMode() {
    return state().mode;
}

void setFullscreen(bool fullscreen) {
    detail::WindowState& win = state();
    if (!win.open || win.mode == WindowMode::GameMode ||
        fullscreen == (win.mode == WindowMode::Fullscreen)) {
        return;
    }
    if (fullscreen) {
        const detail::WindowSystemWait placing;
        if (!detail::platform::enterFullscreen()) {
            return;
        }
        win.mode = WindowMode::Fullscreen;
    } else {
        const detail::WindowSystemWait placing;
        detail::platform::leaveFullscreen();
        win.mode = WindowMode::Windowed;
    }
    // Leaving full screen resets the swap interval on some systems.
    applySwapInterval();
    detail::loopMonitorChanged();
    detail::viewChanged(detail::platform::currentView());
}

void toggleFullscreen() {
    setFullscreen(state().mode != WindowMode::Fullscreen);
}

void setVerticalSync(bool on) {
    detail::WindowState& win = state();
    win.verticalSync = on;
    if (win.open) {
        detail::platform::makeContextCurrent();
        applySwapInterval();
    }
}

bool getVerticalSync() {
    return state().verticalSync;
}

void setWindowTitle(const std::string& title) {
    detail::WindowState& win = state();
    win.settings.title = title;
    if (win.open) {
        detail::platform::setTitle(title);
    }
}

void setWindowShape(int width, int height) {
    if (!state().open || width <= 0 || height <= 0) {
        return;
    }
    detail::platform::setFramebufferShape(width, height);
    detail::viewChanged(detail::platform::currentView());
}

void iconifyWindow() {
    if (state().open) {
        detail::platform::iconify();
    }
}

void restoreWindow() {
    if (state().open) {
        detail::platform::restore();
    }
}

// A framebuffer of the new size: a surface that was the window's own pixels stays so, and the
// pointer's box stays where it was.
void notifyWindowResized(int width, int height) {
    detail::View view = state().view;
    const bool ownPixels = view.surfaceWidth == view.width && view.surfaceHeight == view.height;
    view.width = std::max(width, 0);
    view.height = std::max(height, 0);
    if (ownPixels) {
        view.surfaceWidth = view.width;
        view.surfaceHeight = view.height;
    }
    setView(view);
    notifyResized();
}

namespace detail {

// The sketch hears of a new size of its window only: a view reported again (by toggleFullscreen,
// and then by the window system's own notice) changes nothing.
void viewChanged(const View& view) {
    const View before = state().view;
    setView(view);
    if (view.width != before.width || view.height != before.height) {
        notifyResized();
    }
}

void fullscreenEnded() {
    WindowState& win = state();
    if (win.mode != WindowMode::Fullscreen) {
        return;
    }
    win.mode = WindowMode::Windowed;
    applySwapInterval();
    loopMonitorChanged();
    viewChanged(platform::currentView());
}

void windowLost() {
    state().lost = true;
}

// The lost context's objects are gone with it: the renderer forgets its own now, while GL's
// calls do nothing.
void contextLost() {
    WindowState& win = state();
    if (win.open && !win.contextLost) {
        win.contextLost = true;
        contextGoing();
    }
}

void contextRestored() {
    WindowState& win = state();
    if (win.open && win.contextLost) {
        win.contextLost = false;
        contextReady();
    }
}

void showWindowOnce() {
    WindowState& win = state();
    if (win.shown || !win.open) {
        return;
    }
    win.shown = true;
    if (win.settings.visible) {
        const WindowSystemWait showing;
        platform::showWindow();
    }
}

bool framebufferPresentable() {
    const WindowState& win = state();
    return win.open && !win.lost && !win.contextLost && win.view.width > 0 && win.view.height > 0 &&
           rendererCanPresent(win.view.surfaceWidth, win.view.surfaceHeight);
}

void swapBuffers() {
    if (framebufferPresentable()) {
        const WindowSystemWait presenting;
        platform::swapBuffers();
    }
}

// The sketch's handlers that run inside take their own time (app.cpp); the backend's calls
// here (GLFW asks the pointer's place, a window's properties) wait on the display.
void pollEvents() {
    const WindowSystemWait polling;
    platform::pollEvents();
}

bool windowShouldClose() {
    return state().open && (state().lost || platform::closeRequested());
}

double monitorRefreshRate() {
    constexpr double unknown = 60.0;
    const double rate = state().open ? platform::refreshRate() : 0.0;
    return rate > 0.0 ? rate : unknown;
}

} // namespace detail

} // namespace stage
