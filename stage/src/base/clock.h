// The clock: seconds from a monotonic clock, and the origin that getElapsedTime (stage/utils.h)
// counts from. Internal to stage.
#pragma once

namespace stage::detail {

/// Seconds from a monotonic clock with an arbitrary origin.
double monotonicSeconds();

/// getElapsedTime counts from now: the process's start-up calls it once. Before that it
/// counts from the first use of the clock.
void restartElapsedTime();

} // namespace stage::detail
