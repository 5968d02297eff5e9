// The GLFW backend's parts on Windows beyond glfw_platform.h: the session's end, which the
// window hears (win32_window.cpp) and the console's half ends the program with
// (console_events.cpp). Internal to the backend.
#pragma once

namespace stage::detail {

/// The session ends now (log-off, shut-down): Windows may end the process as soon as the
/// window has answered, so the loop's end happens here, as after a termination request (the
/// log names it, the app goes, then the window), and the process exits with status 0.
/// console_events.cpp, for the window.
[[noreturn]] void endSessionNow();

} // namespace stage::detail
