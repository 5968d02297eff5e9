// The GLFW backend's window: starting GLFW, the window with its OpenGL 2.1 context, monitors
// and full screen, and the window system's size notices.
#include "core/seam/backend_events.h"
#include "core/seam/platform.h"
#include "platform/glfw/glfw_platform.h"
#include "stage/log.h"
#include "stage/window.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace stage::detail {

namespace {

GlfwWindowState& state() {
    static GlfwWindowState* instance = new GlfwWindowState(); // never freed, as the core's context
    return *instance;
}

// GLFW calls this from within the failing call, so the reason is already stored when that call
// returns and glfwReason() can quote it. Line breaks become spaces to keep the message on one log
// line.
void onGlfwError(int code, const char* description) {
    std::string& last = state().lastError;
    last = description ? description : "unknown error";
    std::replace(last.begin(), last.end(), '\n', ' ');
    if (!state().quietErrors) {
        log(LogLevel::Warning, "GLFW error %d: %s", code, last.c_str());
    }
}

// GLFW's reason as the library wrote it, without what ends it: X11's "Failed to open display
// %s" ends in a space when DISPLAY is empty, and Windows' messages in a full stop and a line
// break, which would stand inside the line's closing parenthesis.
std::string glfwReason() {
    std::string last = state().lastError;
    while (!last.empty() &&
           (std::isspace(static_cast<unsigned char>(last.back())) || last.back() == '.')) {
        last.pop_back();
    }
    return last.empty() ? std::string("no reason given") : last;
}

// The framebuffer is the window the sketch sees; the pointer comes in the window's units.
View windowView() {
    const GlfwWindowState& glfw = state();
    return framebufferView(glfw.framebufferWidth, glfw.framebufferHeight, glfw.screenWidth,
                           glfw.screenHeight);
}

// Both sizes as the window system has them now.
void readSizes() {
    // Needs glfw.window to be set already. It asks GLFW directly, for the moments when the size
    // callbacks are not installed yet or have not run yet.
    GlfwWindowState& glfw = state();
    glfwGetWindowSize(glfw.window, &glfw.screenWidth, &glfw.screenHeight);
    glfwGetFramebufferSize(glfw.window, &glfw.framebufferWidth, &glfw.framebufferHeight);
}

// GLFW tells of the two sizes in callbacks of their own, one after the other.
void onWindowSize(GLFWwindow*, int width, int height) {
    state().screenWidth = width;
    state().screenHeight = height;
    viewChanged(windowView());
}

void onFramebufferSize(GLFWwindow*, int width, int height) {
    state().framebufferWidth = width;
    state().framebufferHeight = height;
    viewChanged(windowView());
}

// The monitor that holds the largest part of the window; the primary one when none does.
GLFWmonitor* currentMonitor(GLFWwindow* window) {
    // GLFW names a monitor only for a full screen window; for a windowed one it returns null and
    // the overlaps below decide.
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
        if (mode == nullptr) {
            continue;
        }
        int mx = 0, my = 0;
        glfwGetMonitorPos(monitors[i], &mx, &my);
        // The overlap is the nearer right edge minus the farther left edge. A window at x 1800,
        // 400 wide, covers 2200 - 1920 = 280 columns of a monitor starting at 1920, but only 1920
        // - 1800 = 120 of one spanning 0 to 1920. Clamping at 0 matters because two negative
        // overlaps would multiply into a positive area.
        const long overlapX = std::max(0, std::min(wx + ww, mx + mode->width) - std::max(wx, mx));
        const long overlapY = std::max(0, std::min(wy + wh, my + mode->height) - std::max(wy, my));
        // Strictly greater: on a tie the earlier monitor stays, and a window that touches no
        // monitor leaves the primary one chosen.
        if (overlapX * overlapY > bestArea) {
            bestArea = overlapX * overlapY;
            best = monitors[i];
        }
    }
    return best;
}

// The icon's images that hold as many bytes as their sizes need; GLFW reads no further.
void setIcon(GLFWwindow* window, const std::vector<IconImage>& icon) {
    std::vector<GLFWimage> images;
    for (const IconImage& image : icon) {
        // Four bytes per pixel, so a 32 x 32 image must hold exactly 4096. The signs are checked
        // first, because a negative size converted to size_t would become huge.
        const bool whole = image.width > 0 && image.height > 0 &&
                           image.rgba.size() == std::size_t(image.width) * image.height * 4;
        if (!whole) {
            log(LogLevel::Warning, "window icon: a %d x %d image without its pixels left out",
                image.width, image.height);
            continue;
        }
        // GLFW copies the pixels and never writes them.
        images.push_back(
            {image.width, image.height, const_cast<unsigned char*>(image.rgba.data())});
    }
    // Passing GLFW an empty list would mean going back to the default icon, so without a usable
    // image the call is skipped.
    if (!images.empty()) {
        glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
    }
}

// The window size in screen units that gives a framebuffer of width x height, from the
// window's current ratio (1 until both sizes are known).
void windowSizeFor(GLFWwindow* window, int& width, int& height) {
    int windowWidth = 0, windowHeight = 0, fbWidth = 0, fbHeight = 0;
    glfwGetWindowSize(window, &windowWidth, &windowHeight);
    glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
    // Scales by window units per framebuffer pixel: with a window 800 wide and a framebuffer of
    // 1600, a wanted 800 becomes 800 * 800 / 1600 = 400. The checks for zero avoid dividing by an
    // unknown size, equal sizes need no scaling, and the result never drops below 1.
    if (windowWidth > 0 && fbWidth > 0 && fbWidth != windowWidth) {
        width = std::max(1, static_cast<int>(static_cast<long>(width) * windowWidth / fbWidth));
    }
    if (windowHeight > 0 && fbHeight > 0 && fbHeight != windowHeight) {
        height = std::max(1, static_cast<int>(static_cast<long>(height) * windowHeight / fbHeight));
    }
}

GLFWwindow* makeWindow(const WindowSettings& settings, std::string* error) {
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
    if (!settings.windowClass.empty()) {
        glfwWindowHintString(GLFW_X11_CLASS_NAME, settings.windowClass.c_str());
        glfwWindowHintString(GLFW_X11_INSTANCE_NAME, settings.windowClass.c_str());
    }

    const int width = std::max(1, settings.width);
    const int height = std::max(1, settings.height);
    GLFWmonitor* monitor = nullptr;
    if (settings.mode == WindowMode::GameMode) {
        monitor = glfwGetPrimaryMonitor();
        if (const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr) {
            glfwWindowHint(GLFW_REFRESH_RATE, mode->refreshRate);
        }
    }
    GLFWwindow* window = glfwCreateWindow(width, height, settings.title.c_str(), monitor, nullptr);
    if (window == nullptr) {
        *error = "no OpenGL 2.1 context: the window could not be made (" + glfwReason() + ")";
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    return window;
}

} // namespace

const GlfwWindowState& glfwWindowState() {
    return state();
}

namespace platform {

bool start(std::string* error) {
    GlfwWindowState& glfw = state();
    if (glfw.started) {
        return true;
    }
    // GLFW accepts an error callback before glfwInit(), which is how the reason for a failed start
    // gets recorded. Clearing the last error ties that reason to this attempt.
    glfwSetErrorCallback(onGlfwError);
    glfw.lastError.clear();
    glfw.quietErrors = true;
    const bool started = glfwInit() == GLFW_TRUE;
    glfw.quietErrors = false;
    if (!started) {
        const std::string reason = glfwReason();
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const bool noDisplay =
            (display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0');
        // Only this copy is lowercased, for the search; the message quotes the reason in its own
        // case. A reason that mentions a "Display" counts as a missing display even when one of
        // the variables is set.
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
    glfw.started = true;
    return true;
}

// Does not touch the stored window pointer, which GLFW's shutdown would leave dangling, so
// closeWindow() has to come first.
void terminate() {
    if (state().started) {
        glfwTerminate();
        state().started = false;
    }
}

bool openWindow(const WindowSettings& settings, View& view, std::string* error) {
    GlfwWindowState& glfw = state();
    glfw.quietErrors = true;
    GLFWwindow* window = makeWindow(settings, error);
    glfw.quietErrors = false;
    if (window == nullptr) {
        return false;
    }
    glfw.window = window;
    setIcon(window, settings.icon);

    // On dense displays the framebuffer outgrows the window's screen units.
    int wantWidth = std::max(1, settings.width), wantHeight = std::max(1, settings.height);
    if (settings.mode == WindowMode::Windowed) {
        windowSizeFor(window, wantWidth, wantHeight);
        if (wantWidth != settings.width || wantHeight != settings.height) {
            glfwSetWindowSize(window, wantWidth, wantHeight);
        }
    }
    glfwGetWindowPos(window, &glfw.windowedX, &glfw.windowedY);
    glfwGetWindowSize(window, &glfw.windowedWidth, &glfw.windowedHeight);
    readSizes();
    view = windowView();
    glfwSetWindowSizeCallback(window, onWindowSize);
    glfwSetFramebufferSizeCallback(window, onFramebufferSize);
    installInputCallbacks(window);
    watchNativeWindow(window);
    watchNativeErrors();
    return true;
}

void closeWindow() {
    GlfwWindowState& glfw = state();
    if (glfw.window == nullptr) {
        return;
    }
    glfwDestroyWindow(glfw.window);
    glfw.window = nullptr;
    // Zeroed sizes keep a view made after the close from describing the old window.
    glfw.screenWidth = glfw.screenHeight = 0;
    glfw.framebufferWidth = glfw.framebufferHeight = 0;
}

void makeContextCurrent() {
    if (state().window != nullptr) {
        // A window that another program destroyed fails these calls; that is expected.
        watchNativeErrors();
        glfwMakeContextCurrent(state().window);
    }
}

void setSwapInterval(int interval) {
    glfwSwapInterval(interval);
}

void showWindow() {
    glfwShowWindow(state().window);
}

void swapBuffers() {
    watchNativeErrors();
    glfwSwapBuffers(state().window);
}

void pollEvents() {
    if (state().started) {
        watchNativeErrors();
        forgetKeysLetGoUnseen();
        glfwPollEvents();
    }
}

// The null check lets this be asked after closeWindow(); GLFW itself needs a valid window.
bool closeRequested() {
    return state().window != nullptr && glfwWindowShouldClose(state().window);
}

bool enterFullscreen() {
    GlfwWindowState& glfw = state();
    // Call this only while windowed: in full screen it would overwrite the remembered placement
    // with the full screen's own, and leaveFullscreen() would have nothing to go back to.
    glfwGetWindowPos(glfw.window, &glfw.windowedX, &glfw.windowedY);
    glfwGetWindowSize(glfw.window, &glfw.windowedWidth, &glfw.windowedHeight);
    GLFWmonitor* monitor = currentMonitor(glfw.window);
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (mode == nullptr) {
        log(LogLevel::Warning, "full screen: no monitor to fill");
        return false;
    }
    // Asking for the mode the monitor already runs fills it without switching its resolution or
    // refresh rate.
    glfwSetWindowMonitor(glfw.window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    watchNativeErrors();
    return true;
}

void leaveFullscreen() {
    const GlfwWindowState& glfw = state();
    // A null monitor makes the window windowed again; GLFW then ignores the refresh rate.
    glfwSetWindowMonitor(glfw.window, nullptr, glfw.windowedX, glfw.windowedY, glfw.windowedWidth,
                         glfw.windowedHeight, GLFW_DONT_CARE);
    watchNativeErrors();
}

void setFramebufferShape(int width, int height) {
    // Converts the two by-value parameters in place, from framebuffer pixels to window units. At
    // 1200 pixels for 800 units, a width of 900 becomes 600.
    windowSizeFor(state().window, width, height);
    glfwSetWindowSize(state().window, width, height);
}

View currentView() {
    readSizes();
    return windowView();
}

void setTitle(const std::string& title) {
    glfwSetWindowTitle(state().window, title.c_str());
}

void iconify() {
    glfwIconifyWindow(state().window);
}

void restore() {
    glfwRestoreWindow(state().window);
}

// 0 covers every unknown case: no window, no monitor, no video mode, or a mode without a positive
// rate.
double refreshRate() {
    if (state().window == nullptr) {
        return 0.0;
    }
    GLFWmonitor* monitor = currentMonitor(state().window);
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return mode && mode->refreshRate > 0 ? mode->refreshRate : 0.0;
}

} // namespace platform

} // namespace stage::detail
