// The swarm's ring round the pointer as a person sees it in the window's pixels, for each
// build that draws it: the desktop program (swarm_e2e_test.cpp) and the Windows program under
// Wine (tests/windows).
#pragma once

#include "picture.h"
#include "x_session.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

constexpr int circleColor = 0xF6C738;
constexpr int rectColor = 0xBF2545;
inline const std::vector<int> bodyColors = {circleColor, rectColor};

/// Reads the bodies' median distance from a point in the window's pictures.
class RingWatch {
public:
    /// `capture` gives the window's content in its own pixels (empty when it cannot).
    explicit RingWatch(std::function<Picture()> capture) : capture(std::move(capture)) {}

    /// Polls the picture until the median distance from (x, y) lies in [low, high].
    bool settles(float x, float y, float low, float high, Seconds timeout);

    float lastMedian = 0.0f;
    Picture lastPicture;

private:
    std::function<Picture()> capture;
};

/// The swarm rings the pointer, which the caller has put at (x, y): at 200 pixels (a median
/// distance of 170 to 230), at 300 (260 to 330) while `hold(true)` holds a button, and at 200
/// again once `hold(false)` lets it go; each within `timeout`.
::testing::AssertionResult ringFollowsTheButton(RingWatch& ring, int x, int y,
                                                const std::function<void(bool)>& hold,
                                                Seconds timeout);
