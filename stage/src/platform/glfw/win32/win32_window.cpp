// What the GLFW backend asks of the window system beyond GLFW, on Windows. Its X11 build
// watches the display connection's errors (x11_errors.cpp); Windows has no such connection,
// and no other program can destroy a window of this process (DestroyWindow works only on the
// calling thread's windows), so there is nothing to watch and the window is never lost.
//
// What Windows does tell only a window is the session's end: a program with a window hears of
// log-off and shut-down through WM_QUERYENDSESSION and WM_ENDSESSION (the console's events
// reach only a program with a console), and GLFW's window procedure lets both pass. The
// window's own procedure, put in front of GLFW's, agrees to the end and, once it is certain,
// ends the program there and then.
#include "platform/glfw/glfw_platform.h"
#include "platform/glfw/win32/win32_platform.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>

namespace stage::detail {

namespace {

// GLFW's window procedure, which the window's own hands every message on to. Written only by
// watchNativeWindow.
WNDPROC glfwProcedure = nullptr;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE; // nothing to save: the session may end
    case WM_ENDSESSION:
        if (wParam) {
            endSessionNow(); // the session ends; FALSE: another program kept it going
        }
        return 0;
    default:
        return CallWindowProcW(glfwProcedure, window, message, wParam, lParam);
    }
}

} // namespace

void watchNativeErrors() {}

void watchNativeWindow(GLFWwindow* window) {
    const HWND handle = glfwGetWin32Window(window);
    // GLFW's windows are Unicode windows: the W calls keep them so.
    glfwProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProcedure)));
}

} // namespace stage::detail
