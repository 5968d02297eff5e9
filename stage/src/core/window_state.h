// The window as the portable code keeps it, whatever the window system. Written only by
// window.cpp. Part of the platform context.
#pragma once

#include "stage/window.h"

namespace stage::detail {

struct WindowState {
    bool open = false; // a window and its context exist
    WindowSettings settings;
    WindowMode mode = WindowMode::Windowed;
    int width = 0;  // framebuffer
    int height = 0; // framebuffer
    bool verticalSync = true;
    bool shown = false; // shown once, after the first update
    // What the backend reported of the window since it opened (backend_events.h).
    bool lost = false;        // another program destroyed it
    bool contextLost = false; // drawing pauses until the context is back
};

} // namespace stage::detail
