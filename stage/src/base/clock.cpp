#include "base/clock.h"

#include "stage/utils.h"

#include <chrono>

namespace stage {

namespace detail {

namespace {

double& origin() {
    static double start = monotonicSeconds();
    return start;
}

} // namespace

double monotonicSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void restartElapsedTime() {
    origin() = monotonicSeconds();
}

} // namespace detail

double getElapsedTime() {
    const double start = detail::origin(); // first: the first call's origin is made now
    return detail::monotonicSeconds() - start;
}

} // namespace stage
