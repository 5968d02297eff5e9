// What the window (window.cpp) and the backend's loop (platform::runLoop) ask of the loop
// (app.cpp). Internal to stage.
#pragma once

namespace stage::detail {

/// One frame of the running app: update, draw, swap, poll. `paced` also waits out what the
/// swap's vertical sync did not. False, before any of it, once the app should end.
bool stepFrame(bool paced);

/// The window moved to another monitor or changed mode: the pacer takes the refresh rate of
/// the monitor it is on now.
void loopMonitorChanged();

} // namespace stage::detail
