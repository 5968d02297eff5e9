// The desktop's loop and console: the loop runs here, paced by vertical sync, until the app
// should end; log lines below errors go to standard output.
#include "core/seam/backend_events.h"
#include "core/seam/platform.h"

namespace stage::detail::platform {

void runLoop() {
    while (stepFrame(true)) {
    }
}

LogLevel consoleErrorLevel() {
    return LogLevel::Error;
}

} // namespace stage::detail::platform
