// The null backend's events: what a test gives as the window system's reports, queued and
// delivered to the core at the loop's poll, in the order given.
#include "core/seam/backend_events.h"
#include "core/seam/platform.h"
#include "platform/null/null_platform.h"

#include <utility>
#include <vector>

namespace stage::null {

namespace {

// Written only here; never freed, as the core's context.
std::vector<Event>& queue() {
    static std::vector<Event>* instance = new std::vector<Event>();
    return *instance;
}

void deliver(const Event& event) {
    using Kind = Event::Kind;
    switch (event.kind) {
    case Kind::KeyPressed:
        detail::keyPressed(event.key, event.value, event.repeat);
        break;
    case Kind::KeyReleased:
        detail::keyReleased(event.key);
        break;
    case Kind::PointerMoved:
        detail::pointerMoved(event.x, event.y);
        break;
    case Kind::ButtonPressed:
        detail::buttonPressed(event.x, event.y, event.button,
                              detail::ClickModifiers{event.control, event.alt});
        break;
    case Kind::ButtonReleased:
        detail::buttonReleased(event.x, event.y, event.button);
        break;
    case Kind::Scrolled:
        detail::scrolled(event.x, event.y, event.scrollX, event.scrollY);
        break;
    case Kind::PointerEntered:
        detail::pointerEntered(event.x, event.y);
        break;
    case Kind::PointerExited:
        detail::pointerExited(event.x, event.y);
        break;
    case Kind::FilesDropped:
        detail::filesDropped(event.files, event.x, event.y);
        break;
    case Kind::FocusLost:
        detail::focusLost();
        break;
    case Kind::Resized:
        windowSystemResized(event.width, event.height);
        break;
    case Kind::Closed:
        closeAsked();
        break;
    case Kind::Lost:
        detail::windowLost();
        break;
    case Kind::ContextLost:
        detail::contextLost();
        break;
    case Kind::ContextRestored:
        detail::contextRestored();
        break;
    case Kind::FullscreenEnded:
        fullscreenTakenAway();
        break;
    }
}

} // namespace

void post(const Event& event) {
    queue().push_back(event);
}

// What a listener posts while the queue is delivered waits for the next poll.
void deliverPosted() {
    std::vector<Event> now;
    now.swap(queue());
    for (const Event& event : now) {
        deliver(event);
    }
}

void forgetPosted() {
    queue().clear();
}

} // namespace stage::null

namespace stage::detail::platform {

void pollEvents() {
    null::deliverPosted();
}

} // namespace stage::detail::platform
