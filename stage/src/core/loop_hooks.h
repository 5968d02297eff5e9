// What the window (window.cpp) asks of the loop (app.cpp); the backend's loop drives it through
// core/seam/backend_events.h. Internal to stage.
#pragma once

namespace stage::detail {

/// The window moved to another monitor or changed mode: the pacer takes the refresh rate of
/// the monitor it is on now.
void loopMonitorChanged();

} // namespace stage::detail
