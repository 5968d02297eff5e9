/*
 * Polls window pictures for the bodies' median distance from a point, and takes the button through
 * released, held and released, stopping at the first step whose distance never comes into range.
 */
#include "ring.h"

bool RingWatch::settles(float x, float y, float low, float high, Seconds timeout) {
    return waitUntil(
        [&] {
            // Kept in members so that after a time-out the caller can still report the last median
            // and its picture.
            lastPicture = capture();
            lastMedian = median(distancesFrom(lastPicture, bodyColors, x, y));
            return lastMedian >= low && lastMedian <= high;
        },
        timeout, Seconds(0.2));
}

::testing::AssertionResult ringFollowsTheButton(RingWatch& ring, int x, int y,
                                                const std::function<void(bool)>& hold,
                                                Seconds timeout) {
    // The ranges do not overlap (230 is below 260), so a ring left from the previous step cannot
    // pass the next.
    const struct {
        const char* when;
        float low, high;
        bool held;
    } steps[] = {{"with no button held", 170, 230, false},
                 {"with the button held", 260, 330, true},
                 {"after the release", 170, 230, false}};
    bool holding = false;
    for (const auto& step : steps) {
        // Calls hold on changes only: nothing for the first step, then true, then false.
        if (step.held != holding) {
            holding = step.held;
            hold(holding);
        }
        // Each step gets the whole timeout, so three steps may take three times as long.
        if (!ring.settles(static_cast<float>(x), static_cast<float>(y), step.low, step.high,
                          timeout)) {
            return ::testing::AssertionFailure()
                   << "median distance " << step.when << " " << ring.lastMedian << ", not "
                   << step.low << " to " << step.high;
        }
    }
    return ::testing::AssertionSuccess();
}
