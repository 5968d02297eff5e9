// The window as the portable code keeps it, whatever the window system. Written only by
// window.cpp. Part of the platform context.
#pragma once

#include "core/view.h"
#include "stage/window.h"

namespace stage::detail {

struct WindowState {
    bool open = false; // a window and its context exist
    WindowSettings settings;
    WindowMode mode = WindowMode::Windowed;
    View view; // the window's size, its surface and the pointer's box (core/view.h)
    bool verticalSync = true;
    bool shown = false; // shown once, after the first update
    // What the backend reported of the window since it opened (backend_events.h).
    bool lost = false;        // another program destroyed it
    bool contextLost = false; // drawing pauses until the context is back
};

} // namespace stage::detail
