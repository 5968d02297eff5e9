// What the GLFW backend asks of the window system beyond GLFW, on Windows. Its X11 build
// watches the display connection's errors (x11_errors.cpp); Windows has no such connection,
// and no other program can destroy a window of this process (DestroyWindow works only on the
// calling thread's windows), so there is nothing to watch and the window is never lost.
#include "platform/glfw/glfw_platform.h"

namespace stage::detail {

void watchNativeErrors() {}

} // namespace stage::detail
