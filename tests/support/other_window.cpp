/*
 * Holds its own connection to the X server with one plain window on it; if the connection fails,
 * display stays null and the methods do nothing or answer false.
 */
#include "other_window.h"

#include <X11/Xlib.h>

OtherWindow::OtherWindow(const char* name, int x, int y) : display(XOpenDisplay(name)) {
    if (display == nullptr) {
        return;
    }
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, 100, 100, 0, 0, 0);
    XMapWindow(display, window);
    // Xlib buffers requests; this sends them and waits until the server has handled them.
    XSync(display, False);
}

OtherWindow::~OtherWindow() {
    if (display != nullptr) {
        XCloseDisplay(display);
    }
}

bool OtherWindow::viewable() {
    XWindowAttributes attributes{};
    return display != nullptr && XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

void OtherWindow::takeFocus() {
    if (display != nullptr) {
        XSetInputFocus(display, window, RevertToNone, CurrentTime);
        XSync(display, False);
    }
}
