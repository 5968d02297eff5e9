// The X connection's errors. Xlib's default handlers end the process on any protocol error
// with a screenful of text, and GLFW 3.3 puts that default back after each of its own calls
// that watch for errors. The platform's handlers instead treat the loss of its window (another
// program destroyed it: xdotool windowclose, xkill on the window) as a close, log other
// errors, and end the process with one line when the connection itself is lost.
#include "core/seam/backend_events.h"
#include "platform/glfw/glfw_platform.h"
#include "stage/log.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace stage::detail {

namespace {

// Written only here; never freed, as the core's context, since Xlib may call in at exit.
struct X11ErrorState {
    // The X errors already logged (error code << 8 | request code), each logged once.
    std::vector<int> reported;
    // The window was reported lost: the rest of its requests fail too, and are no news. The
    // loss stays the window's until the next one opens (watchNativeWindow).
    bool windowLost = false;
};

X11ErrorState& state() {
    static X11ErrorState* instance = new X11ErrorState();
    return *instance;
}

// Runs inside Xlib: no X requests here, only state and the log.
int onXError(Display* display, XErrorEvent* event) {
    if (state().windowLost) {
        return 0;
    }
    char text[128] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    GLFWwindow* window = glfwWindowState().window;
    const bool ours = window != nullptr && event->resourceid == glfwGetX11Window(window);
    if (ours && (event->error_code == BadWindow || event->error_code == BadDrawable)) {
        log(LogLevel::Warning, "the window was destroyed by another program (%s); closing", text);
        state().windowLost = true;
        windowLost();
        return 0;
    }
    const int key = event->error_code << 8 | event->request_code;
    std::vector<int>& seen = state().reported;
    if (std::find(seen.begin(), seen.end(), key) == seen.end()) {
        seen.push_back(key);
        log(LogLevel::Warning, "X error ignored: %s (request %d.%d)", text, event->request_code,
            event->minor_code);
    }
    return 0;
}

// Xlib ends the process when this returns; the connection is gone, so nothing that would talk
// to it (the shutdown routine at exit among them) may run.
int onXIoError(Display* display) {
    std::fprintf(stderr, "stage: lost the connection to the display %s\n",
                 display != nullptr ? DisplayString(display) : "");
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

void watchNativeErrors() {
    if (!glfwWindowState().started || glfwGetX11Display() == nullptr) {
        return;
    }
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXIoError);
}

// X tells a window nothing of the session's end: a session manager ends its programs with
// SIGTERM, which the process half handles. A new window is not lost.
void watchNativeWindow(GLFWwindow*) {
    state().windowLost = false;
}

} // namespace stage::detail
