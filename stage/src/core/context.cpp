#include "core/context.h"

namespace stage::detail {

Context& context() {
    static Context* instance = new Context(); // never freed: see the header
    return *instance;
}

} // namespace stage::detail

namespace stage {

CoreEvents& events() {
    return detail::context().events;
}

} // namespace stage
