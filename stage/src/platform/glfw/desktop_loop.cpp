// The desktop's loop and console: the loop runs here, paced by vertical sync, until the app
// should end; log lines below errors go to standard output.
#include "platform/backend_events.h"
#include "platform/platform.h"

namespace stage::detail::platform {

void runLoop() {
    while (stepFrame(true)) {
    }
}

LogLevel consoleErrorLevel() {
    return LogLevel::Error;
}

} // namespace stage::detail::platform
