// The desktop's loop: it runs here, paced by vertical sync, until the app should end. Nothing
// reads a drawn frame from outside.
#include "core/seam/backend_events.h"
#include "core/seam/platform.h"

namespace stage::detail::platform {

void runLoop() {
    while (stepFrame(true)) {
    }
}

void frameDrawn(const DrawnFrame&) {}

} // namespace stage::detail::platform
