// The window: GLFW set-up, the OpenGL context, the window system's callbacks, full screen.
#include "context.h"
#include "gl.h"
#include "platform.h"
#include "renderer.h"
#include "stage/app.h"
#include "stage/input.h"
#include "stage/log.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stage {

namespace {

detail::WindowState& state() {
    return detail::context().window;
}

// Keeps the latest message for glfwReason even while logging is quiet. Newlines become spaces so
// that the text fits on one line of a log or an error string.
void onGlfwError(int code, const char* description) {
    std::string& last = detail::context().platform.lastGlfwError;
    last = description ? description : "unknown error";
    std::replace(last.begin(), last.end(), '\n', ' ');
    if (!detail::context().platform.quietGlfwErrors) {
        log(LogLevel::Warning, "GLFW error %d: %s", code, last.c_str());
    }
}

std::string glfwReason() {
    const std::string& last = detail::context().platform.lastGlfwError;
    return last.empty() ? std::string("no reason given") : last;
}

// Does its work once: later calls return at the flag. A failed start leaves the flag false, so the
// next createWindow tries again.
bool startGlfw(std::string* error) {
    detail::PlatformState& platform = detail::context().platform;
    if (platform.glfwStarted) {
        return true;
    }
    // GLFW allows this before glfwInit, and it has to come first for a failing glfwInit to leave
    // its reason. Clearing the old text keeps an earlier error from being reported as this one.
    glfwSetErrorCallback(onGlfwError);
    platform.lastGlfwError.clear();
    if (glfwInit() != GLFW_TRUE) {
        const std::string reason = glfwReason();
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // A variable that is set but empty counts as missing.
        const bool noDisplay =
            (display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0');
        // The lower-case copy serves only the search below; the message quotes the original text.
        // The lambda takes unsigned char because std::tolower is undefined for negative values.
        std::string lower = reason;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (noDisplay || lower.find("display") != std::string::npos) {
            *error = "no display: the window system cannot be reached (" + reason + ")";
        } else {
            *error = "GLFW could not start (" + reason + ")";
        }
        return false;
    }
    platform.glfwStarted = true;
    return true;
}

// Window-system coordinates to framebuffer pixels, by the ratio of the two sizes (kept up to
// date by the size callbacks, so that a stream of pointer moves asks the server nothing).
void toFramebuffer(double& x, double& y) {
    // With a window 800 units wide and a framebuffer of 1600 pixels, x = 100 becomes 200. The cast
    // keeps the ratio from being an integer division, and an axis whose sizes are not both
    // positive is left unscaled.
    const detail::WindowState& win = state();
    if (win.screenWidth > 0 && win.width > 0) {
        x *= static_cast<double>(win.width) / win.screenWidth;
    }
    if (win.screenHeight > 0 && win.height > 0) {
        y *= static_cast<double>(win.height) / win.screenHeight;
    }
}

void cursorInFramebuffer(GLFWwindow* window, float& x, float& y) {
    double cx = 0.0, cy = 0.0;
    glfwGetCursorPos(window, &cx, &cy);
    toFramebuffer(cx, cy);
    x = static_cast<float>(cx);
    y = static_cast<float>(cy);
}

// The key value of a key that produces no character, 0 for the others.
int nonPrintingKey(int key) {
    switch (key) {
    case GLFW_KEY_ESCAPE:
        return KeyEscape;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
        return KeyReturn;
    case GLFW_KEY_TAB:
        return KeyTab;
    case GLFW_KEY_BACKSPACE:
        return KeyBackspace;
    case GLFW_KEY_DELETE:
        return KeyDelete;
    case GLFW_KEY_LEFT:
        return KeyLeft;
    case GLFW_KEY_UP:
        return KeyUp;
    case GLFW_KEY_RIGHT:
        return KeyRight;
    case GLFW_KEY_DOWN:
        return KeyDown;
    case GLFW_KEY_PAGE_UP:
        return KeyPageUp;
    case GLFW_KEY_PAGE_DOWN:
        return KeyPageDown;
    case GLFW_KEY_HOME:
        return KeyHome;
    case GLFW_KEY_END:
        return KeyEnd;
    case GLFW_KEY_INSERT:
        return KeyInsert;
    default:
        break;
    }
    // Relies on GLFW numbering F1 to F12 consecutively, and on the KeyF values doing the same: F5
    // gives KeyF1 + 4.
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) {
        return KeyF1 + (key - GLFW_KEY_F1);
    }
    return 0;
}

bool isModifierKey(int key) {
    // GLFW's codes from left Shift to Menu are one unbroken range that covers both sides of Shift,
    // Control, Alt and Super.
    return key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_MENU;
}

// Presses of printable keys are delivered by the character callback that follows; the key
// callback remembers which key that character belongs to, so that its release reports the
// same value even when Shift was let go first.
void onKey(GLFWwindow*, int key, int scancode, int action, int) {
    detail::InputState& input = detail::context().input;
    // Only keys with an entry in `deliveredKey` report a release, so a modifier, or a key that
    // never produced a character, ends silently. Entries go by scancode: if A is pressed with
    // Shift, 65 is stored, and 65 is reported on release even though the key alone would now give
    // 97.
    if (action == GLFW_RELEASE) {
        auto delivered = input.deliveredKey.find(scancode);
        if (delivered != input.deliveredKey.end()) {
            const int value = delivered->second;
            input.deliveredKey.erase(delivered);
            notifyKeyReleased(value);
        }
        return;
    }
    // Auto-repeat arrives here as well, since only releases were handled above, so a held key
    // notifies repeatedly.
    if (const int code = nonPrintingKey(key)) {
        // Drops a printable key still waiting for its character; otherwise the next character
        // could be credited to the wrong key.
        input.pendingScancode = -1;
        input.deliveredKey[scancode] = code;
        notifyKeyPressed(code);
    } else if (!isModifierKey(key)) {
        // Nothing is notified yet: the value is unknown until onCharacter receives it.
        input.pendingScancode = scancode;
    }
}

// Also called with Control or Alt held, where the plain character callback stays silent.
void onCharacter(GLFWwindow*, unsigned int codepoint, int) {
    detail::InputState& input = detail::context().input;
    const int value = static_cast<int>(codepoint);
    // A character with no waiting key is still reported as pressed but stores no entry, so no
    // release will follow for it. Resetting the scancode makes one key press claim one character
    // at most.
    if (input.pendingScancode >= 0) {
        input.deliveredKey[input.pendingScancode] = value;
        input.pendingScancode = -1;
    }
    notifyKeyPressed(value);
}

void onCursorPos(GLFWwindow*, double x, double y) {
    toFramebuffer(x, y);
    notifyMouseMoved(static_cast<float>(x), static_cast<float>(y));
}

void onMouseButton(GLFWwindow* window, int button, int action, int mods) {
    // The button indexes `deliveredButton`, so extra buttons beyond its size must be turned away
    // first.
    if (button < 0 || button >= detail::mouseButtonCount) {
        return;
    }
    detail::InputState& input = detail::context().input;
    float x = 0.0f, y = 0.0f;
    cursorInFramebuffer(window, x, y);
    if (action == GLFW_PRESS) {
        int delivered = button;
        // Control or Alt with the left button stands in for the right or middle one; with both
        // held, Control wins. What was reported is stored under the physical button for the
        // release to look up.
        if (button == GLFW_MOUSE_BUTTON_LEFT && (mods & GLFW_MOD_CONTROL)) {
            delivered = MouseButtonRight;
        } else if (button == GLFW_MOUSE_BUTTON_LEFT && (mods & GLFW_MOD_ALT)) {
            delivered = MouseButtonMiddle;
        }
        input.deliveredButton[button] = delivered;
        notifyMousePressed(x, y, delivered);
    } else {
        // The release clears the button the press set, whatever the modifiers are now.
        const int delivered =
            input.deliveredButton[button] >= 0 ? input.deliveredButton[button] : button;
        input.deliveredButton[button] = -1;
        notifyMouseReleased(x, y, delivered);
    }
}

void onScroll(GLFWwindow* window, double scrollX, double scrollY) {
    float x = 0.0f, y = 0.0f;
    // GLFW passes only the scroll offsets, so the pointer position has to be asked for.
    cursorInFramebuffer(window, x, y);
    notifyMouseScrolled(x, y, static_cast<float>(scrollX), static_cast<float>(scrollY));
}

void onCursorEnter(GLFWwindow* window, int entered) {
    float x = 0.0f, y = 0.0f;
    cursorInFramebuffer(window, x, y);
    if (entered) {
        notifyMouseEntered(x, y);
    } else {
        notifyMouseExited(x, y);
    }
}

// Updates only the divisor that toFramebuffer uses. Resize notifications come from
// onFramebufferSize, because the program works in pixels.
void onWindowSize(GLFWwindow*, int width, int height) {
    state().screenWidth = width;
    state().screenHeight = height;
}

void onFramebufferSize(GLFWwindow*, int width, int height) {
    // A size already reported (by toggleFullscreen, say) is not reported twice.
    if (width != state().width || height != state().height) {
        notifyWindowResized(width, height);
    }
}

void onDrop(GLFWwindow* window, int count, const char** paths) {
    DragInfo info;
    // The array and its strings belong to GLFW and are valid only until this callback returns.
    for (int i = 0; i < count; ++i) {
        info.files.emplace_back(paths[i]);
    }
    cursorInFramebuffer(window, info.x, info.y);
    events().fileDragged.notify(info);
}

void installCallbacks(GLFWwindow* window) {
    glfwSetKeyCallback(window, onKey);
    glfwSetCharModsCallback(window, onCharacter);
    glfwSetCursorPosCallback(window, onCursorPos);
    glfwSetMouseButtonCallback(window, onMouseButton);
    glfwSetScrollCallback(window, onScroll);
    glfwSetCursorEnterCallback(window, onCursorEnter);
    glfwSetWindowSizeCallback(window, onWindowSize);
    glfwSetFramebufferSizeCallback(window, onFramebufferSize);
    glfwSetDropCallback(window, onDrop);
}

// Reports a framebuffer size that changed behind the callbacks' back (they may arrive only
// at the next poll), so that getWidth and getHeight are right at once.
void refreshFramebufferSize() {
    // Screen units are stored before onFramebufferSize notifies, so a handler that runs then finds
    // the new window size in the state.
    glfwGetWindowSize(state().window, &state().screenWidth, &state().screenHeight);
    int width = 0, height = 0;
    glfwGetFramebufferSize(state().window, &width, &height);
    onFramebufferSize(state().window, width, height);
}

// The monitor that holds the largest part of the window; the primary one when none does.
GLFWmonitor* currentMonitor(GLFWwindow* window) {
    // In full screen GLFW knows the monitor, and no overlap needs computing.
    if (GLFWmonitor* fullscreenOn = glfwGetWindowMonitor(window)) {
        return fullscreenOn;
    }
    int wx = 0, wy = 0, ww = 0, wh = 0;
    glfwGetWindowPos(window, &wx, &wy);
    glfwGetWindowSize(window, &ww, &wh);
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    GLFWmonitor* best = glfwGetPrimaryMonitor();
    long bestArea = 0;
    for (int i = 0; i < count; ++i) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
        // A monitor without a video mode has no known size to compare.
        if (mode == nullptr) {
            continue;
        }
        int mx = 0, my = 0;
        glfwGetMonitorPos(monitors[i], &mx, &my);
        // The overlap on an axis is the smaller right edge minus the larger left edge, or 0 when
        // they do not meet. A window from 1800 to 2200 overlaps a monitor spanning 0 to 1920 by
        // 120 and its neighbour starting at 1920 by 280, so at equal heights the neighbour wins.
        const long overlapX = std::max(0, std::min(wx + ww, mx + mode->width) - std::max(wx, mx));
        const long overlapY = std::max(0, std::min(wy + wh, my + mode->height) - std::max(wy, my));
        // The strict comparison keeps the earlier monitor on a tie, and the primary one when every
        // area is 0.
        if (overlapX * overlapY > bestArea) {
            bestArea = overlapX * overlapY;
            best = monitors[i];
        }
    }
    return best;
}

// The window size in screen units that gives a framebuffer of width x height, from the
// window's current ratio (1 until both sizes are known).
void windowSizeFor(GLFWwindow* window, int& width, int& height) {
    int windowWidth = 0, windowHeight = 0, fbWidth = 0, fbHeight = 0;
    glfwGetWindowSize(window, &windowWidth, &windowHeight);
    glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
    if (windowWidth > 0 && fbWidth > 0 && fbWidth != windowWidth) {
        // Multiplies before dividing to keep precision: for 800 pixels wanted, with a window of
        // 800 units and a framebuffer of 1600, the result is 800 * 800 / 1600 = 400 units. The
        // lower bound of 1 stops a small request from rounding down to nothing.
        width = std::max(1, static_cast<int>(static_cast<long>(width) * windowWidth / fbWidth));
    }
    if (windowHeight > 0 && fbHeight > 0 && fbHeight != windowHeight) {
        height = std::max(1, static_cast<int>(static_cast<long>(height) * windowHeight / fbHeight));
    }
}

bool checkGlVersion(std::string* error) {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    // The string must begin with the number: "2.1 Mesa" parses as 2 and 1, whereas text that
    // starts with a word, as OpenGL ES uses, is refused.
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2) {
        *error = "no OpenGL 2.1 context: the driver reports no OpenGL version";
        return false;
    }
    if (major < 2 || (major == 2 && minor < 1)) {
        *error = std::string("no OpenGL 2.1 context: the driver offers only OpenGL ") + version;
        return false;
    }
    return true;
}

// Returns a window whose context is current and whose GL functions are loaded, or null with
// `error` filled in. On failure a window already made is destroyed here, so the caller has nothing
// to release.
GLFWwindow* makeWindow(const WindowSettings& settings, std::string* error) {
    // Hints persist between calls in GLFW, so those of an earlier window are cleared first.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    // 2.1 with no profile and no forward compatibility: the fixed-function pipeline.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_SAMPLES, std::max(0, settings.samples));
    glfwWindowHint(GLFW_RESIZABLE, settings.resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE); // shown after the first update
    glfwWindowHint(GLFW_COCOA_RETINA_FRAMEBUFFER, GLFW_TRUE);

    const int width = std::max(1, settings.width);
    const int height = std::max(1, settings.height);
    GLFWmonitor* monitor = nullptr;
    if (settings.mode == WindowMode::GameMode) {
        monitor = glfwGetPrimaryMonitor();
        // Asking for the monitor's present refresh rate keeps the mode switch from picking
        // another. Without a primary monitor the pointer stays null and GLFW makes an ordinary
        // window.
        if (const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr) {
            glfwWindowHint(GLFW_REFRESH_RATE, mode->refreshRate);
        }
    }
    GLFWwindow* window = glfwCreateWindow(width, height, settings.title.c_str(), monitor, nullptr);
    if (window == nullptr) {
        *error = "no OpenGL 2.1 context: the window could not be made (" + glfwReason() + ")";
        return nullptr;
    }
    // glewInit looks up functions through the current context, so this has to precede it;
    // checkGlVersion needs both.
    glfwMakeContextCurrent(window);
    const GLenum glew = glewInit();
    if (glew != GLEW_OK) {
        *error = std::string("no OpenGL 2.1 context: GLEW could not load it (") +
                 reinterpret_cast<const char*>(glewGetErrorString(glew)) + ")";
        glfwDestroyWindow(window);
        return nullptr;
    }
    if (!checkGlVersion(error)) {
        glfwDestroyWindow(window);
        return nullptr;
    }
    return window;
}

} // namespace

// Replaces any existing window. The old one goes before the new one is attempted, so a failure
// leaves the program with no window. `error` may be null, in which case the reason is discarded.
bool createWindow(const WindowSettings& settings, std::string* error) {
    std::string ignored;
    std::string& reason = error ? *error : ignored;
    detail::initPlatform();
    if (hasWindow()) {
        destroyWindow();
    }
    detail::PlatformState& platform = detail::context().platform;
    // The reason goes back to the caller, so it is not logged as well. The flag is cleared before
    // the result is tested, which covers the failure path too.
    platform.quietGlfwErrors = true;
    GLFWwindow* window = startGlfw(&reason) ? makeWindow(settings, &reason) : nullptr;
    platform.quietGlfwErrors = false;
    if (window == nullptr) {
        return false;
    }

    detail::WindowState& win = state();
    win.window = window;
    win.lost = false;
    GLint maxViewport[2] = {0, 0};
    // These limits are what framebufferPresentable later compares the framebuffer with.
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    win.maxWidth = maxViewport[0];
    win.maxHeight = maxViewport[1];
    win.settings = settings;
    win.mode = settings.mode;
    win.verticalSync = settings.verticalSync;
    glfwSwapInterval(settings.verticalSync ? 1 : 0);

    // On dense displays the framebuffer outgrows the window's screen units.
    int wantWidth = std::max(1, settings.width), wantHeight = std::max(1, settings.height);
    if (settings.mode == WindowMode::Windowed) {
        windowSizeFor(window, wantWidth, wantHeight);
        if (wantWidth != settings.width || wantHeight != settings.height) {
            glfwSetWindowSize(window, wantWidth, wantHeight);
        }
    }
    // Sizes are read back rather than assumed, since the window system may not grant the request.
    // The callbacks are installed only afterwards, so this first sizing is recorded without a
    // resize notification.
    glfwGetFramebufferSize(window, &win.width, &win.height);
    glfwGetWindowPos(window, &win.windowedX, &win.windowedY);
    glfwGetWindowSize(window, &win.windowedWidth, &win.windowedHeight);
    win.screenWidth = win.windowedWidth;
    win.screenHeight = win.windowedHeight;
    installCallbacks(window);

    // Raised before the renderer is told, so code run from rendererContextCreated already sees the
    // new generation.
    ++win.contextGeneration;
    detail::rendererContextCreated();

    if (settings.mode == WindowMode::Fullscreen) {
        // setFullscreen does nothing when the mode is already Fullscreen, so the window is
        // declared windowed first. Passing through it also saves the geometry to return to.
        win.mode = WindowMode::Windowed;
        setFullscreen(true);
    }
    detail::watchWindowSystemErrors();
    return true;
}

// The variant for programs that cannot go on without a window: a failure prints the reason and
// exits with status 1. Call createWindow to handle the failure instead.
void setupOpenGL(const WindowSettings& settings) {
    std::string error;
    if (!createWindow(settings, &error)) {
        std::fprintf(stderr, "stage: %s\n", error.c_str());
        std::fflush(stderr);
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
    if (win.window == nullptr) {
        return;
    }
    // A window that another program destroyed fails these calls; that is expected.
    detail::watchWindowSystemErrors();
    // The renderer's clean-up acts on the current context, so this window's context is made
    // current first, and the window is destroyed only after that clean-up.
    glfwMakeContextCurrent(win.window);
    detail::rendererContextDestroyed();
    glfwDestroyWindow(win.window);
    win.window = nullptr;
    // `lost` stays until the next window: the errors of these last requests arrive later.
    win.width = 0;
    win.height = 0;
    win.screenWidth = 0;
    win.screenHeight = 0;
    win.mode = WindowMode::Windowed;
    // Lets showWindowOnce show the next window.
    detail::context().loop.shown = false;
}

bool hasWindow() {
    return state().window != nullptr;
}

int getWidth() {
    return state().width;
}

int getHeight() {
    return state().height;
}

WindowMode getWindowMode() {
    return state().mode;
}

void setFullscreen(bool fullscreen) {
    detail::WindowState& win = state();
    // GameMode is fixed at creation, so requests to change it are ignored, as are those for the
    // state already in force.
    if (win.window == nullptr || win.mode == WindowMode::GameMode ||
        fullscreen == (win.mode == WindowMode::Fullscreen)) {
        return;
    }
    if (fullscreen) {
        // The geometry must be saved before the switch, because afterwards these calls would
        // describe the full-screen window.
        glfwGetWindowPos(win.window, &win.windowedX, &win.windowedY);
        glfwGetWindowSize(win.window, &win.windowedWidth, &win.windowedHeight);
        GLFWmonitor* monitor = currentMonitor(win.window);
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        // Returns with `mode` unchanged, so the window remains windowed and a later call can try
        // again.
        if (mode == nullptr) {
            log(LogLevel::Warning, "full screen: no monitor to fill");
            return;
        }
        glfwSetWindowMonitor(win.window, monitor, 0, 0, mode->width, mode->height,
                             mode->refreshRate);
        win.mode = WindowMode::Fullscreen;
    } else {
        glfwSetWindowMonitor(win.window, nullptr, win.windowedX, win.windowedY, win.windowedWidth,
                             win.windowedHeight, GLFW_DONT_CARE);
        win.mode = WindowMode::Windowed;
    }
    // Leaving full screen resets the swap interval on some systems.
    glfwSwapInterval(win.verticalSync ? 1 : 0);
    // Read after the switch, because the window may now be on another monitor or running at
    // another rate.
    detail::context().loop.pacer.setRate(detail::monitorRefreshRate());
    refreshFramebufferSize();
}

void toggleFullscreen() {
    setFullscreen(state().mode != WindowMode::Fullscreen);
}

void setVerticalSync(bool on) {
    detail::WindowState& win = state();
    win.verticalSync = on;
    if (win.window != nullptr) {
        // A swap interval applies to the current context, so that has to be this window's.
        glfwMakeContextCurrent(win.window);
        glfwSwapInterval(on ? 1 : 0);
    }
}

bool getVerticalSync() {
    return state().verticalSync;
}

void setWindowTitle(const std::string& title) {
    detail::WindowState& win = state();
    win.settings.title = title;
    if (win.window != nullptr) {
        glfwSetWindowTitle(win.window, title.c_str());
    }
}

// Takes framebuffer pixels; windowSizeFor turns both arguments into screen units in place before
// GLFW sees them.
void setWindowShape(int width, int height) {
    detail::WindowState& win = state();
    if (win.window == nullptr || width <= 0 || height <= 0) {
        return;
    }
    windowSizeFor(win.window, width, height);
    glfwSetWindowSize(win.window, width, height);
    refreshFramebufferSize();
}

void iconifyWindow() {
    if (state().window != nullptr) {
        glfwIconifyWindow(state().window);
    }
}

void restoreWindow() {
    if (state().window != nullptr) {
        glfwRestoreWindow(state().window);
    }
}

namespace detail {

void showWindowOnce() {
    LoopState& loop = context().loop;
    if (loop.shown || state().window == nullptr) {
        return;
    }
    // Set even when the settings ask for a hidden window, so the question is settled once per
    // window.
    loop.shown = true;
    if (state().settings.visible) {
        glfwShowWindow(state().window);
    }
}

// An empty framebuffer, as a minimised window can have, offers nothing to draw on, and one beyond
// the viewport limits could not be covered by a single viewport. swapBuffers skips the swap in
// both cases.
bool framebufferPresentable() {
    const WindowState& win = state();
    return win.window != nullptr && !win.lost && win.width > 0 && win.height > 0 &&
           win.width <= win.maxWidth && win.height <= win.maxHeight;
}

void swapBuffers() {
    if (framebufferPresentable()) {
        watchWindowSystemErrors();
        glfwSwapBuffers(state().window);
    }
}

void pollEvents() {
    // Depends on GLFW having started rather than on a window, so events are still processed
    // between two windows.
    if (context().platform.glfwStarted) {
        watchWindowSystemErrors();
        glfwPollEvents();
    }
}

bool windowShouldClose() {
    // A lost window counts as a request to close, and testing that first avoids asking GLFW about
    // it. With no window the answer is false.
    return state().window != nullptr && (state().lost || glfwWindowShouldClose(state().window));
}

// Falls back to 60 when there is no window, no monitor or video mode, or when the reported rate is
// 0, so the result is always positive.
double monitorRefreshRate() {
    constexpr double unknown = 60.0;
    if (state().window == nullptr) {
        return unknown;
    }
    GLFWmonitor* monitor = currentMonitor(state().window);
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return mode && mode->refreshRate > 0 ? mode->refreshRate : unknown;
}

} // namespace detail

} // namespace stage
