// The fuzz target: the real SwarmApp driven through every way input reaches it, the reports a
// backend makes to the core (core/seam/backend_events.h) and, in a hidden window, the desktop
// backend's own GLFW callbacks, with frames in between. After each event it checks what must
// hold whatever came: the bodies are the 200 of the set-up plus one for every c and b the
// sketch was given (made or still to come), every body's place and velocity are finite, and
// after a loss of focus nothing is held. A broken rule aborts with what broke, which
// libFuzzer reports with the input. SWARM_FUZZ_WINDOW=hidden opens the hidden window (on
// DISPLAY) once for the whole run; without it there is no window at all.
#include "SwarmApp.h"
#include "core/input_state.h"
#include "core/seam/backend_events.h"
#include "core/view.h"
#include "fuzz_input.h"
#include "glfw_seam.h"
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
GlfwSeam glfw;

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
    int framesLeft = 16; // a bound on an input's time

    Run() {
        stage::resetInput();
        stage::detail::forgetDeliveredInput();
        listener = stage::events().keyPressed.add([this](stage::KeyEventArgs& key) {
            bodiesPressed += key.key == 'c' || key.key == 'b';
        });
        stage::seedRandom(1);
        stage::startApp(app);
        if (windowed) {
            glfw.take();
        }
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

    // Both ways in lose the focus at once: GLFW's window, and the core's own report.
    void loseFocus() {
        if (windowed) {
            glfw.loseFocus();
        }
        stage::detail::focusLost();
        checkNothingHeld();
    }

    // The loop's frames in the hidden window; without one the loop has nothing to run, and
    // the sketch is updated as the loop would.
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

int glfwKey(FuzzInput& in) {
    static const int keys[] = {
        GLFW_KEY_C,    GLFW_KEY_B,     GLFW_KEY_T,      GLFW_KEY_ESCAPE,       GLFW_KEY_UNKNOWN,
        GLFW_KEY_A,    GLFW_KEY_SPACE, GLFW_KEY_ENTER,  GLFW_KEY_KP_ENTER,     GLFW_KEY_F1,
        GLFW_KEY_F25,  GLFW_KEY_LEFT,  GLFW_KEY_DELETE, GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_ALT,
        GLFW_KEY_MENU, GLFW_KEY_LAST,  GLFW_KEY_WORLD_1};
    return keys[in.byte() % (sizeof keys / sizeof keys[0])];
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
    // The desktop backend's callbacks, in a hidden window.
    case 15:
    case 16: {
        const int key = glfwKey(in);
        const int scancode = in.byte();
        const int action = in.byte() % 3;
        const int mods = in.byte() & 0x3F;
        if (windowed) {
            glfw.key(key, scancode, action, mods);
        }
        break;
    }
    case 17: {
        const unsigned int c = codepoint(in);
        if (windowed) {
            glfw.character(c);
        }
        break;
    }
    case 18: {
        const int button = buttonNumber(in);
        const int action = in.byte() % 2;
        const int mods = in.byte() & 0x3F;
        if (windowed) {
            glfw.button(button, action, mods);
        }
        break;
    }
    case 19: {
        const double x = in.coordinate(), y = in.coordinate();
        if (windowed) {
            glfw.cursor(x, y);
        }
        break;
    }
    case 20: {
        const double x = in.coordinate(), y = in.coordinate();
        if (windowed) {
            glfw.scroll(x, y);
        }
        break;
    }
    case 21: {
        const bool entered = in.byte() % 2 == 0;
        if (windowed) {
            glfw.enter(entered);
        }
        break;
    }
    case 22: {
        const int width = in.size(), height = in.size();
        if (windowed) {
            if (in.byte() % 2 == 0) {
                glfw.windowSize(width, height);
            } else {
                glfw.framebufferSize(width, height);
            }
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
    windowed = mode != nullptr && std::strcmp(mode, "hidden") == 0;
    if (windowed) {
        stage::WindowSettings settings;
        settings.visible = false;
        std::string error;
        if (!stage::createWindow(settings, &error)) {
            std::fprintf(stderr, "swarm_fuzz: no hidden window: %s\n", error.c_str());
            std::exit(1);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    Run run;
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
