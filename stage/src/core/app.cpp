// The loop: the app's registration on events(), the frame, pacing and the end of the run.
#include "stage/app.h"

#include "base/clock.h"
#include "core/context.h"
#include "core/loop_hooks.h"
#include "core/process.h"
#include "core/seam/backend_events.h"
#include "core/seam/platform.h"
#include "core/window_hooks.h"
#include "draw/draw_hooks.h"
#include "render/renderer.h"
#include "stage/graphics.h"
#include "stage/log.h"

#include <chrono>
#include <thread>

namespace stage {

BaseApp::~BaseApp() = default;

void BaseApp::onMouseMoved(MouseEventArgs& args) {
    mouseX = detail::wholePixels(args.x);
    mouseY = detail::wholePixels(args.y);
    mouseMoved(mouseX, mouseY);
}

void BaseApp::onMouseDragged(MouseEventArgs& args) {
    mouseX = detail::wholePixels(args.x);
    mouseY = detail::wholePixels(args.y);
    mouseDragged(mouseX, mouseY, args.button);
}

void BaseApp::onMousePressed(MouseEventArgs& args) {
    mouseX = detail::wholePixels(args.x);
    mouseY = detail::wholePixels(args.y);
    mousePressed(mouseX, mouseY, args.button);
}

void BaseApp::onMouseReleased(MouseEventArgs& args) {
    mouseX = detail::wholePixels(args.x);
    mouseY = detail::wholePixels(args.y);
    mouseReleased(mouseX, mouseY, args.button);
}

namespace {

detail::LoopState& loop() {
    return detail::context().loop;
}

template <class Args>
void listen(Event<Args>& event, std::function<void(Args&)> listener, int priority = PriorityApp) {
    const int id = event.add(std::move(listener), priority);
    loop().unregister.emplace_back([&event, id] { event.remove(id); });
}

// One of the app's handlers: called only while that app runs, so that an app finished during
// a notification (which still calls the listeners it began with) is not reached once gone.
// The app's time is its own, even where the window system's events brought it (process.h).
template <class Args>
void listenForApp(Event<Args>& event, BaseApp* app, void (*handler)(BaseApp&, Args&)) {
    listen<Args>(event, [app, handler](Args& args) {
        if (loop().app.get() == app) {
            const detail::SketchCodeRuns own;
            handler(*app, args);
        }
    });
}

void registerApp(BaseApp* app) {
    using Mouse = MouseEventArgs;
    CoreEvents& e = events();
    listenForApp<EventArgs>(e.setup, app, [](BaseApp& a, EventArgs&) { a.setup(); });
    listenForApp<EventArgs>(e.update, app, [](BaseApp& a, EventArgs&) { a.update(); });
    listenForApp<EventArgs>(e.draw, app, [](BaseApp& a, EventArgs&) { a.draw(); });
    listenForApp<EventArgs>(e.exit, app, [](BaseApp& a, EventArgs&) { a.exit(); });
    listenForApp<KeyEventArgs>(e.keyPressed, app,
                               [](BaseApp& a, KeyEventArgs& k) { a.keyPressed(k.key); });
    listenForApp<KeyEventArgs>(e.keyReleased, app,
                               [](BaseApp& a, KeyEventArgs& k) { a.keyReleased(k.key); });
    listenForApp<Mouse>(e.mouseMoved, app, [](BaseApp& a, Mouse& m) { a.onMouseMoved(m); });
    listenForApp<Mouse>(e.mouseDragged, app, [](BaseApp& a, Mouse& m) { a.onMouseDragged(m); });
    listenForApp<Mouse>(e.mousePressed, app, [](BaseApp& a, Mouse& m) { a.onMousePressed(m); });
    listenForApp<Mouse>(e.mouseReleased, app, [](BaseApp& a, Mouse& m) { a.onMouseReleased(m); });
    listenForApp<Mouse>(e.mouseScrolled, app, [](BaseApp& a, Mouse& m) {
        a.mouseScrolled(detail::wholePixels(m.x), detail::wholePixels(m.y), m.scrollX, m.scrollY);
    });
    listenForApp<Mouse>(e.mouseEntered, app, [](BaseApp& a, Mouse& m) {
        a.mouseEntered(detail::wholePixels(m.x), detail::wholePixels(m.y));
    });
    listenForApp<Mouse>(e.mouseExited, app, [](BaseApp& a, Mouse& m) {
        a.mouseExited(detail::wholePixels(m.x), detail::wholePixels(m.y));
    });
    listenForApp<ResizeEventArgs>(e.windowResized, app, [](BaseApp& a, ResizeEventArgs& r) {
        a.windowResized(r.width, r.height);
    });
    listenForApp<DragInfo>(e.fileDragged, app,
                           [](BaseApp& a, DragInfo& info) { a.dragEvent(info); });

    // The platform's own reaction comes after the app has seen the key.
    listen<KeyEventArgs>(
        e.keyPressed,
        [](KeyEventArgs& a) {
            if (a.key == KeyEscape) {
                requestExit();
            }
        },
        PriorityAfterApp);
}

// Takes in what arrived since the last look: a termination signal, the close control.
bool shouldEnd() {
    detail::handlePendingSignal();
    if (detail::windowShouldClose()) {
        loop().exitRequested = true;
    }
    return loop().exitRequested || !hasWindow();
}

// The frame's drawing, in its order: the clear (when the background is automatic), the default
// screen view, the app's draw, the stream's last shapes, and the check that every push of a
// style or a matrix was popped.
void drawFrame() {
    {
        // A software GL asks the window system for the window's size as the frame's first
        // drawing begins: a display that stopped answering holds the frame here.
        const detail::WindowSystemWait beginning;
        detail::rendererBeginFrame(getBackgroundAuto(), getBackgroundColor());
    }
    setupScreen();
    EventArgs none;
    events().draw.notify(none);
    detail::rendererEndFrame();
    checkStacksAtFrameEnd();
}

void pace() {
    const double delay = loop().pacer.delayAfterFrame(detail::monotonicSeconds());
    if (delay > 0.0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    }
}

} // namespace

bool detail::stepFrame(bool paced, bool* drew) {
    detail::LoopState& state = loop();
    if (drew != nullptr) {
        *drew = false;
    }
    if (!state.app || shouldEnd()) {
        return false;
    }
    detail::drawingFrameBegins();
    EventArgs none;
    events().update.notify(none);
    detail::showWindowOnce();

    // A minimised window has no pixels to draw into, a lost context nothing to draw with, and
    // a window larger than GL draws cannot be presented; the app keeps updating.
    if (detail::framebufferPresentable()) {
        const double drawStart = detail::monotonicSeconds();
        drawFrame();
        detail::platform::frameDrawn(
            {detail::monotonicSeconds() - drawStart, detail::bitmapTextDrawn()});
        if (drew != nullptr) {
            *drew = true;
        }
    }
    ++state.frameNum;
    state.meter.tick(detail::monotonicSeconds());
    detail::swapBuffers();
    // Vertical sync should be the only pacing; this covers swaps that do not wait for it.
    if (paced && getVerticalSync()) {
        pace();
    }
    detail::pollEvents();
    return !shouldEnd();
}

void startApp(std::shared_ptr<BaseApp> app) {
    if (!app) {
        log(LogLevel::Warning, "startApp: no app to run");
        return;
    }
    if (loop().app) {
        finishApp();
    }
    detail::LoopState& state = loop();
    state.app = std::move(app);
    state.exitRequested = false;
    state.exitCalled = false;
    state.frameNum = 0;
    state.meter.reset();
    state.pacer.reset();
    state.pacer.setRate(detail::monitorRefreshRate());

    detail::rearmSignalHandlers();
    registerApp(state.app.get());
    EventArgs none;
    events().setup.notify(none);
    // A signal that came during setup ends the run before the first frame.
    detail::handlePendingSignal();
}

bool stepApp() {
    return detail::stepFrame(false);
}

void finishApp() {
    detail::LoopState& state = loop();
    if (!state.app) {
        return;
    }
    if (!state.exitCalled) {
        state.exitCalled = true;
        EventArgs none;
        events().exit.notify(none);
    }
    for (auto& undo : state.unregister) {
        undo();
    }
    state.unregister.clear();
    // Usually the last reference: the app goes now, while its GL context is still there.
    std::shared_ptr<BaseApp> last = std::move(state.app);
    state.app.reset();
    last.reset();
}

std::shared_ptr<BaseApp> getApp() {
    return loop().app;
}

int runApp(std::shared_ptr<BaseApp> app) {
    if (!hasWindow()) {
        setupOpenGL(WindowSettings{});
    }
    startApp(std::move(app));
    detail::platform::runLoop();
    finishApp();
    return 0;
}

int runApp(BaseApp* app) {
    return runApp(std::shared_ptr<BaseApp>(app));
}

void detail::loopEnded() {
    handlePendingSignal();
    finishApp();
    shutdownProcess();
}

void requestExit() {
    loop().exitRequested = true;
}

bool isExitRequested() {
    return loop().exitRequested;
}

namespace detail {

void loopMonitorChanged() {
    loop().pacer.setRate(monitorRefreshRate());
}

} // namespace detail

} // namespace stage
