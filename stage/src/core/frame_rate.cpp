/*
 * Measures the frame rate from a ring of recent tick times, and works out how long the loop should
 * sleep to hold a target rate. Meter and pacer share no state; each is given its times by the
 * caller, in seconds from a clock that should not run backwards. The loop's own meter and frame
 * count are read through the context.
 */
#include "stage/frame_rate.h"

#include "core/context.h"

#include <cmath>

namespace stage {

FrameRateMeter::FrameRateMeter(double window_, float initial_)
    : window(window_), initial(initial_), rate(initial_) {}

void FrameRateMeter::tick(double seconds) {
    if (!std::isfinite(seconds)) {
        return;
    }
    if (count > 0 && seconds < times[(first + count - 1) % capacity]) {
        return;
    }
    if (count == capacity) {
        first = (first + 1) % capacity;
        --count;
    }
    times[(first + count) % capacity] = seconds;
    ++count;

    // The two newest readings always stay: after a stall their one long interval is the rate.
    while (count > 2 && times[first] < seconds - window) {
        first = (first + 1) % capacity;
        --count;
    }
    if (count < 2) {
        return;
    }
    const double span = seconds - times[first];
    if (span > 0.0) {
        // Readings count frame ends, so there is one interval fewer: 0.0, 0.1 and 0.2 s, all
        // within the window, give 2 / 0.2 = 10.
        rate = static_cast<float>(static_cast<double>(count - 1) / span);
    }
}

void FrameRateMeter::reset() {
    first = 0;
    count = 0;
    rate = initial;
}

namespace {
constexpr double defaultRate = 60.0;
// A frame that ends this close to its due time was held back by the swap itself.
constexpr double onTimeFraction = 0.1;
} // namespace

FramePacer::FramePacer(double rate) : period(1.0 / defaultRate) {
    setRate(rate);
}

void FramePacer::setRate(double rate) {
    period = 1.0 / (std::isfinite(rate) && rate > 0.0 ? rate : defaultRate);
}

double FramePacer::delayAfterFrame(double seconds) {
    if (!std::isfinite(seconds)) {
        return 0.0;
    }
    if (!started || seconds < last) {
        started = true;
        last = seconds;
        return 0.0;
    }
    const double due = last + period;
    // With a period of 0.020 and last at 1.000, due is 1.020. A frame ending at 1.019 is past
    // 1.018, so it waits for nothing and the schedule restarts from 1.019; one ending at 1.015
    // waits 0.005.
    if (seconds >= due - onTimeFraction * period) {
        last = seconds;
        return 0.0;
    }
    // Stores the due time, not the wake-up time, so that oversleeping does not add up from frame
    // to frame.
    last = due;
    return due - seconds;
}

void FramePacer::reset() {
    started = false;
    last = 0.0;
}

float getFrameRate() {
    return detail::context().loop.meter.getRate();
}

unsigned long long getFrameNum() {
    return detail::context().loop.frameNum;
}

} // namespace stage
