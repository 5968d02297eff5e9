// What a clean end of swarm_watched (the real program with every log line shown) looks like
// from outside, for the tests that end it in every way.
#pragma once

#include "child.h"

#include <gtest/gtest.h>
#include <string>

/// Any number of frames, none included: the request came before the first.
constexpr int anyFrames = -2;
/// Some frames, at least one.
constexpr int someFrames = -1;

/// The checks of a clean end of swarm_watched: status 0 within `timeout`, nothing on standard
/// error, the sketch released after `frames` frames (or someFrames, or anyFrames), and one
/// verbose release line per body that the world held at the exit (200), all of them after
/// `before` when given.
::testing::AssertionResult endedCleanly(Child& run, int frames, const std::string& before = "",
                                        Seconds timeout = Seconds(20));
