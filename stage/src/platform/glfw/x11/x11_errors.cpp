// The X connection's errors. Xlib's default handlers end the process on any protocol error
// with a screenful of text, and GLFW 3.3 puts that default back after each of its own calls
// that watch for errors. The platform's handlers instead treat the loss of its window (another
// program destroyed it: xdotool windowclose, xkill on the window) as a close, log other
// errors, and end the process with one line when the connection itself is lost.
#include "core/context.h"
#include "core/seam/backend_events.h"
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

// Runs inside Xlib: no X requests here, only state and the log.
int onXError(Display* display, XErrorEvent* event) {
    // The rest of a lost window's requests fail too, and are no news. The loss stays the
    // window's until the next one opens (core/window.cpp).
    if (context().window.lost) {
        return 0;
    }
    char text[128] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    GLFWwindow* window = context().backend.glfwWindow.window;
    const bool ours = window != nullptr && event->resourceid == glfwGetX11Window(window);
    if (ours && (event->error_code == BadWindow || event->error_code == BadDrawable)) {
        log(LogLevel::Warning, "the window was destroyed by another program (%s); closing", text);
        windowLost();
        return 0;
    }
    const int key = event->error_code << 8 | event->request_code;
    std::vector<int>& seen = context().backend.x11.reported;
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
    if (!context().backend.glfwWindow.started || glfwGetX11Display() == nullptr) {
        return;
    }
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXIoError);
}

// X tells a window nothing of the session's end: a session manager ends its programs with
// SIGTERM, which the process half handles.
void watchNativeWindow(GLFWwindow*) {}

} // namespace stage::detail
