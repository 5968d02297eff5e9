/*
 * Builds the one shared context on first use, stamping its clock start before any caller can see
 * it; events() returns a part of that same object.
 */
#include "context.h"

#include <chrono>

namespace stage::detail {

Context& context() {
    static Context* instance = [] {
        auto* made = new Context(); // never freed: see the header
        // monotonicSeconds() must not call context(), whose initialiser is still running here.
        made->platform.clockStart = monotonicSeconds();
        return made;
    }();
    return *instance;
}

double monotonicSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

} // namespace stage::detail

namespace stage {

CoreEvents& events() {
    return detail::context().events;
}

} // namespace stage
