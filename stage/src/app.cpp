// The loop: the app's registration on events(), the frame, pacing and the end of the run.
#include "stage/app.h"

#include "context.h"
#include "loop_hooks.h"
#include "process.h"
#include "renderer.h"
#include "stage/log.h"
#include "window_hooks.h"

#include <chrono>
#include <thread>

namespace stage {

BaseApp::~BaseApp() = default;

// The fields are set before the handler runs, so an app that reads mouseX and mouseY inside
// mouseMoved() finds the position it was just given. The other three pointer handlers keep the
// same order.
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

// Pairs each registration with the closure that undoes it. The closure keeps the event by
// reference and the id that add() gave, so the event must outlive the run; those passed here are
// members of the context, which is never freed.
template <class Args>
void listen(Event<Args>& event, std::function<void(Args&)> listener, int priority = PriorityApp) {
    const int id = event.add(std::move(listener), priority);
    loop().unregister.emplace_back([&event, id] { event.remove(id); });
}

// The app's listeners capture the bare pointer and do not keep the app alive. LoopState::app does
// that, so the listeners must be removed before that reference is dropped, as finishApp() does.
void registerApp(BaseApp* app) {
    CoreEvents& e = events();
    listen<EventArgs>(e.setup, [app](EventArgs&) { app->setup(); });
    listen<EventArgs>(e.update, [app](EventArgs&) { app->update(); });
    listen<EventArgs>(e.draw, [app](EventArgs&) { app->draw(); });
    listen<EventArgs>(e.exit, [app](EventArgs&) { app->exit(); });
    listen<KeyEventArgs>(e.keyPressed, [app](KeyEventArgs& a) { app->keyPressed(a.key); });
    listen<KeyEventArgs>(e.keyReleased, [app](KeyEventArgs& a) { app->keyReleased(a.key); });
    listen<MouseEventArgs>(e.mouseMoved, [app](MouseEventArgs& a) { app->onMouseMoved(a); });
    listen<MouseEventArgs>(e.mouseDragged, [app](MouseEventArgs& a) { app->onMouseDragged(a); });
    listen<MouseEventArgs>(e.mousePressed, [app](MouseEventArgs& a) { app->onMousePressed(a); });
    listen<MouseEventArgs>(e.mouseReleased, [app](MouseEventArgs& a) { app->onMouseReleased(a); });
    // Scroll, enter and exit call the app's handler directly, without an onMouse step, so nothing
    // here updates the app's mouseX and mouseY for them.
    listen<MouseEventArgs>(e.mouseScrolled, [app](MouseEventArgs& a) {
        app->mouseScrolled(detail::wholePixels(a.x), detail::wholePixels(a.y), a.scrollX,
                           a.scrollY);
    });
    listen<MouseEventArgs>(e.mouseEntered, [app](MouseEventArgs& a) {
        app->mouseEntered(detail::wholePixels(a.x), detail::wholePixels(a.y));
    });
    listen<MouseEventArgs>(e.mouseExited, [app](MouseEventArgs& a) {
        app->mouseExited(detail::wholePixels(a.x), detail::wholePixels(a.y));
    });
    listen<ResizeEventArgs>(e.windowResized,
                            [app](ResizeEventArgs& a) { app->windowResized(a.width, a.height); });
    listen<DragInfo>(e.fileDragged, [app](DragInfo& info) { app->dragEvent(info); });
    listen<MessageArgs>(e.messageReceived, [app](MessageArgs& m) { app->gotMessage(m); });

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
    // Comes before the flag is read, so that an exit asked for while handling the signal counts in
    // this same check.
    detail::handlePendingSignal();
    if (detail::windowShouldClose()) {
        // The close control is latched into the flag, so isExitRequested() reports it as well.
        loop().exitRequested = true;
    }
    // A missing window ends the run too, but leaves exitRequested as it was.
    return loop().exitRequested || !hasWindow();
}

void pace() {
    const double delay = loop().pacer.delayAfterFrame(detail::monotonicSeconds());
    if (delay > 0.0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    }
}

// One frame: update, draw, swap, poll. The end is checked on entry, which catches an exit asked
// for in setup(), and again on return, which catches one from update, draw or the polled events.
// With `paced` false, as stepApp() passes, no sleep is added here and the caller sets the pace.
bool stepFrame(bool paced) {
    detail::LoopState& state = loop();
    if (!state.app || shouldEnd()) {
        return false;
    }
    EventArgs none;
    events().update.notify(none);
    detail::showWindowOnce();

    // A minimised window has no pixels to draw into, nor one larger than GL draws; the app
    // keeps updating.
    if (detail::framebufferPresentable()) {
        detail::rendererBeginFrame();
        events().draw.notify(none);
        detail::rendererEndFrame();
    }
    // Counts steps, drawn or not, and only after the draw: throughout the first update and draw
    // the number is still 0.
    ++state.frameNum;
    // Taken at the same point of each frame, so the interval between two ticks includes the swap
    // and any sleep between them.
    state.meter.tick(detail::monotonicSeconds());
    detail::swapBuffers();
    // Vertical sync should be the only pacing; this covers swaps that do not wait for it.
    if (paced && getVerticalSync()) {
        pace();
    }
    // Polling last lets new input reach the app before its next update, and lets the check below
    // see a close that has just arrived.
    detail::pollEvents();
    return !shouldEnd();
}

} // namespace

// A null app changes nothing: an app that is already running stays registered and goes on.
void startApp(std::shared_ptr<BaseApp> app) {
    if (!app) {
        log(LogLevel::Warning, "startApp: no app to run");
        return;
    }
    // The old app must be finished before the state below is overwritten; otherwise its exit event
    // would be skipped and its listeners would stay behind with a pointer to an app already
    // released.
    if (loop().app) {
        finishApp();
    }
    detail::LoopState& state = loop();
    state.app = std::move(app);
    // Cleared before setup is notified, so a request left from an earlier run is dropped while a
    // requestExit() made inside setup() survives until the first frame's check.
    state.exitRequested = false;
    state.exitCalled = false;
    state.frameNum = 0;
    state.meter.reset();
    state.pacer.reset();
    state.pacer.setRate(detail::monitorRefreshRate());

    detail::rearmSignalHandlers();
    // setup() is itself reached through a listener, so registration has to come before the
    // notification below.
    registerApp(state.app.get());
    EventArgs none;
    events().setup.notify(none);
    // A signal that came during setup ends the run before the first frame.
    detail::handlePendingSignal();
}

bool stepApp() {
    return stepFrame(false);
}

void finishApp() {
    detail::LoopState& state = loop();
    if (!state.app) {
        return;
    }
    if (!state.exitCalled) {
        // Set before notifying, so a finishApp() called from an exit listener does not raise the
        // event a second time.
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
    // By now the loop's pointer is null, so a getApp() in the app's destructor returns null and a
    // finishApp() there returns at once. If someone else still holds a reference, the app lives
    // on, unregistered.
    last.reset();
}

std::shared_ptr<BaseApp> getApp() {
    return loop().app;
}

// A window that is already open is kept; only without one are the default settings used. The
// result is 0 whatever ended the run.
int runApp(std::shared_ptr<BaseApp> app) {
    if (!hasWindow()) {
        setupOpenGL(WindowSettings{});
    }
    startApp(std::move(app));
    while (stepFrame(true)) {
    }
    finishApp();
    return 0;
}

// Takes ownership: the pointer must come from new, and the caller must neither delete it nor give
// it to a second shared_ptr.
int runApp(BaseApp* app) {
    return runApp(std::shared_ptr<BaseApp>(app));
}

// Only sets the flag. The frame in progress still runs through its draw, swap and poll before
// stepFrame() returns false.
void requestExit() {
    loop().exitRequested = true;
}

bool isExitRequested() {
    return loop().exitRequested;
}

namespace detail {

// Changes the period alone; the pacer keeps its last frame time, so the next due time is that time
// plus the new period.
void loopMonitorChanged() {
    loop().pacer.setRate(monitorRefreshRate());
}

} // namespace detail

} // namespace stage
