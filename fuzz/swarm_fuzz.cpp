// The fuzz target: the real SwarmApp driven through every way input reaches it, the reports a
// backend makes to the core (core/seam/backend_events.h) and, in a window of stage's null
// backend, the same reports queued as a window system's events and delivered at the loop's
// poll, with frames in between. After each event it checks what must hold whatever came: the
// bodies are the 200 of the set-up plus one for every c and b the sketch was given (made or
// still to come), every body's place and velocity are finite, and after a loss of focus
// nothing is held. A broken rule aborts with what broke, which libFuzzer reports with the
// input. SWARM_FUZZ_WINDOW=null opens the null backend's window once for the whole run (no
// display needed); without it there is no window at all.
#include "SwarmApp.h"
#include "core/input_state.h"
#include "core/seam/backend_events.h"
#include "core/view.h"
#include "fuzz_input.h"
#include "platform/null/null_platform.h"
#include "stage/app.h"
#include "stage/events.h"
#include "stage/input.h"
#include "stage/log.h"
#include "stage/utils.h"
#include "stage/window.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using stage::detail::ClickModifiers;

bool windowed = false;

// A trap, not abort(): stage's own handler of SIGABRT, one of the termination signals, would
// take the signal before libFuzzer's could save the input.
[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "swarm_fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    __builtin_trap();
}

// One input's run: the sketch and the c and b it was given.
struct Run {
    std::shared_ptr<SwarmApp> app = std::make_shared<SwarmApp>();
    long bodiesPressed = 0;
    int listener = -1;
    int framesLeft = 0; // a bound on an input's time

    // The first step of the set-up's pile is most of an input's time (some 60 ms, against 5 for
    // the rest), and only the rule of finite bodies needs steps: the counts and what a loss of
    // focus lets go hold whether or not a frame ran. So an input's first byte says whether its
    // frames run at all, and one in `framesOneIn` does: the events' rules get ten times the
    // inputs a second, the steps about as many as when every input ran frames.
    static constexpr int framesOneIn = 16;

    explicit Run(FuzzInput& in) : framesLeft(in.byte() % framesOneIn == 0 ? 16 : 0) {
        stage::resetInput();
        stage::detail::forgetDeliveredInput();
        listener = stage::events().keyPressed.add([this](stage::KeyEventArgs& key) {
            bodiesPressed += key.key == 'c' || key.key == 'b';
        });
        stage::seedRandom(1);
        if (windowed) {
            settleWindow();
        }
        stage::startApp(app);
    }

    // The window as every input finds it, whatever the last one did to it: its context there
    // and its first size, as the window system gives it back.
    static void settleWindow() {
        stage::detail::contextRestored();
        stage::null::Event size;
        size.kind = stage::null::Event::Kind::Resized;
        size.width = 1280;
        size.height = 720;
        stage::null::post(size);
        stage::null::deliverPosted();
    }
    ~Run() {
        stage::finishApp();
        stage::events().keyPressed.remove(listener);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void countBodies() const {
        const long bodies = static_cast<long>(app->getCircles().size() + app->getRects().size() +
                                              app->getBodiesToCome());
        if (bodies != 200 + bodiesPressed ||
            app->getPhysics().getBodyCount() + static_cast<long>(app->getBodiesToCome()) !=
                bodies) {
            broken("bodies " + std::to_string(bodies) + " in the world " +
                   std::to_string(app->getPhysics().getBodyCount()) + " after " +
                   std::to_string(bodiesPressed) + " c and b");
        }
    }

    void checkFinite() const {
        const b2World* world = app->getPhysics().getWorld();
        int index = 0;
        for (const b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext(), ++index) {
            const b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
            for (const float value : {p.x, p.y, b->GetAngle(), v.x, v.y, b->GetAngularVelocity()}) {
                if (!std::isfinite(value)) {
                    broken("body " + std::to_string(index) + " is not finite");
                }
            }
        }
    }

    void checkNothingHeld() const {
        if (stage::getMousePressed(stage::AnyMouseButton) || stage::getKeyPressed(stage::AnyKey)) {
            broken("something is held after the focus went: buttons " +
                   std::to_string(stage::getMousePressed(stage::AnyMouseButton)) + ", keys " +
                   std::to_string(stage::getKeyPressed(stage::AnyKey)));
        }
    }

    // Both ways in lose the focus at once: the null window's event, with whatever is queued
    // before it, and the core's own report.
    void loseFocus() {
        if (windowed) {
            post(stage::null::Event::Kind::FocusLost);
            stage::null::deliverPosted();
        }
        stage::detail::focusLost();
        checkNothingHeld();
    }

    void post(stage::null::Event::Kind kind) {
        stage::null::Event event;
        event.kind = kind;
        stage::null::post(event);
    }

    // The loop's frames in the null window; without one the loop has nothing to run, and the
    // sketch is updated as the loop would.
    void frames(int count) {
        for (; count > 0 && framesLeft > 0; --count, --framesLeft) {
            if (windowed) {
                stage::detail::stepFrame(false);
            } else {
                app->update();
            }
        }
        checkFinite();
    }

    void step(FuzzInput& in);
};

int keyValue(FuzzInput& in) {
    static const int keys[] = {'c',
                               'b',
                               'c',
                               'b',
                               't',
                               'C',
                               'B',
                               'a',
                               ' ',
                               0,
                               -1,
                               0x10FFFF,
                               stage::KeyEscape,
                               stage::KeyReturn,
                               stage::KeyF1,
                               stage::KeyLeft,
                               0x7FFFFFFF,
                               -0x7FFFFFFF - 1,
                               0xE9,
                               127};
    const std::uint8_t how = in.byte();
    return how < 240 ? keys[how % (sizeof keys / sizeof keys[0])] : static_cast<int>(in.bits32());
}

// The backend's own number for a physical key, or none (a character an input method sent).
int physicalKey(FuzzInput& in) {
    return static_cast<int>(in.byte() % 12) - 1;
}

int buttonNumber(FuzzInput& in) {
    return static_cast<int>(in.byte() % 14) - 3; // -3 to 10
}

ClickModifiers modifiers(FuzzInput& in) {
    const std::uint8_t bits = in.byte();
    return ClickModifiers{(bits & 1) != 0, (bits & 2) != 0};
}

// The null window's own number for a physical key: a few, so that presses and releases meet.
int nullKey(FuzzInput& in) {
    return static_cast<int>(in.byte() % 8);
}

unsigned int codepoint(FuzzInput& in) {
    static const unsigned int points[] = {
        'c',  'b',  't',  'C',  'x',    ' ',    0,        3,        27,         127,
        0x80, 0x9F, 0xA0, 0xE9, 0xD800, 0xFFFD, 0x10FFFF, 0x110000, 0xFFFFFFFFu};
    const std::uint8_t how = in.byte();
    return how < 240 ? points[how % (sizeof points / sizeof points[0])] : in.bits32();
}

void Run::step(FuzzInput& in) {
    const std::uint8_t op = in.byte();
    switch (op % 24) {
    case 0:
    case 1: {
        const int key = physicalKey(in);
        const int value = keyValue(in);
        stage::detail::keyPressed(key, value, (in.byte() & 1) != 0);
        break;
    }
    case 2:
        stage::detail::keyReleased(physicalKey(in));
        break;
    case 3: {
        const float x = in.coordinate();
        stage::detail::pointerMoved(x, in.coordinate());
        break;
    }
    case 4: {
        const float x = in.coordinate(), y = in.coordinate();
        const int button = buttonNumber(in);
        stage::detail::buttonPressed(x, y, button, modifiers(in));
        break;
    }
    case 5: {
        const float x = in.coordinate(), y = in.coordinate();
        stage::detail::buttonReleased(x, y, buttonNumber(in));
        break;
    }
    case 6: {
        const float x = in.coordinate(), y = in.coordinate(), dx = in.coordinate();
        stage::detail::scrolled(x, y, dx, in.coordinate());
        break;
    }
    case 7: {
        const float x = in.coordinate(), y = in.coordinate();
        if (in.byte() % 2 == 0) {
            stage::detail::pointerEntered(x, y);
        } else {
            stage::detail::pointerExited(x, y);
        }
        break;
    }
    case 8:
        loseFocus();
        break;
    case 9:
    case 10:
        frames(1 + in.byte() % 4);
        break;
    case 11: {
        const int width = in.size(), height = in.size(), unitsWidth = in.size();
        stage::detail::viewChanged(
            stage::detail::framebufferView(width, height, unitsWidth, in.size()));
        break;
    }
    case 12: {
        const int width = in.size(), height = in.size();
        stage::detail::ViewBox box;
        box.left = in.coordinate();
        box.top = in.coordinate();
        box.width = in.coordinate();
        box.height = in.coordinate();
        stage::detail::viewChanged(
            stage::detail::letterboxedView(width, height, box, in.coordinate()));
        break;
    }
    case 13:
        if (in.byte() % 2 == 0) {
            stage::detail::contextLost();
        } else {
            stage::detail::contextRestored();
        }
        break;
    case 14:
        stage::detail::fullscreenEnded();
        break;
    // The same reports as the null window's events, delivered at the next frame's poll.
    case 15:
    case 16: {
        stage::null::Event event;
        event.kind = in.byte() % 2 == 0 ? stage::null::Event::Kind::KeyPressed
                                        : stage::null::Event::Kind::KeyReleased;
        event.key = nullKey(in);
        event.value = keyValue(in);
        event.repeat = (in.byte() & 1) != 0;
        if (windowed) {
            stage::null::post(event);
        }
        break;
    }
    case 17: {
        stage::null::Event event;
        event.kind = stage::null::Event::Kind::KeyPressed;
        event.key = stage::detail::noPhysicalKey;
        event.value = static_cast<int>(codepoint(in));
        if (windowed) {
            stage::null::post(event);
        }
        break;
    }
    case 18: {
        stage::null::Event event;
        event.kind = in.byte() % 2 == 0 ? stage::null::Event::Kind::ButtonPressed
                                        : stage::null::Event::Kind::ButtonReleased;
        event.x = in.coordinate();
        event.y = in.coordinate();
        event.button = buttonNumber(in);
        const ClickModifiers held = modifiers(in);
        event.control = held.control;
        event.alt = held.alt;
        if (windowed) {
            stage::null::post(event);
        }
        break;
    }
    case 19:
    case 20: {
        stage::null::Event event;
        event.kind = op % 24 == 19 ? stage::null::Event::Kind::PointerMoved
                                   : stage::null::Event::Kind::Scrolled;
        event.x = in.coordinate();
        event.y = in.coordinate();
        event.scrollX = in.coordinate();
        event.scrollY = in.coordinate();
        if (windowed) {
            stage::null::post(event);
        }
        break;
    }
    case 21: {
        static const stage::null::Event::Kind kinds[] = {
            stage::null::Event::Kind::PointerEntered, stage::null::Event::Kind::PointerExited,
            stage::null::Event::Kind::FocusLost, stage::null::Event::Kind::ContextLost,
            stage::null::Event::Kind::ContextRestored};
        const stage::null::Event::Kind kind = in.pick(kinds);
        if (windowed) {
            post(kind);
        }
        break;
    }
    case 22: {
        stage::null::Event event;
        event.kind = stage::null::Event::Kind::Resized;
        event.width = in.size(); // the null backend holds it to what EGL makes
        event.height = in.size();
        if (windowed) {
            stage::null::post(event);
        }
        break;
    }
    default: // the focus lost, as above
        loseFocus();
        break;
    }
    countBodies();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stage::setLogLevel(stage::LogLevel::Silent);
    const char* mode = std::getenv("SWARM_FUZZ_WINDOW");
    windowed = mode != nullptr && std::strcmp(mode, "null") == 0;
    if (windowed) {
        stage::WindowSettings settings;
        settings.visible = false;
        settings.samples = 0; // what it draws is never looked at: the rasteriser's time saved
        std::string error;
        if (!stage::createWindow(settings, &error)) {
            std::fprintf(stderr, "swarm_fuzz: no window on the null backend: %s\n", error.c_str());
            std::exit(1);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    Run run(in);
    // The sketch sets its own log level in setup: quiet again, the bridge's notices are many.
    stage::setLogLevel(stage::LogLevel::Silent);
    while (!in.empty()) {
        run.step(in);
    }
    // No frames of its own: the first step of the set-up's pile is most of an input's time.
    run.checkFinite();
    run.loseFocus();
    run.countBodies();
    return 0;
}
