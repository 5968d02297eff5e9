// The frame-rate meter and the loop's pacer, driven by made-up clock readings.
#include "stage/frame_rate.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using stage::FramePacer;
using stage::FrameRateMeter;

// Ticks `meter` at `rate` per second from `start` for `seconds`; returns the last reading.
double tickSteadily(FrameRateMeter& meter, double start, double rate, double seconds) {
    const int frames = static_cast<int>(std::lround(seconds * rate));
    double t = start;
    for (int i = 1; i <= frames; ++i) {
        t = start + i / rate;
        meter.tick(t);
    }
    return t;
}

TEST(FrameRateMeter, ShowsSixtyUntilASecondFrameGivesAnInterval) {
    FrameRateMeter meter;
    EXPECT_EQ(meter.getRate(), 60.0f);
    meter.tick(100.0);
    EXPECT_EQ(meter.getRate(), 60.0f);
    // The second frame shows the rate of its one interval: not 0, not a count of frames.
    meter.tick(100.04);
    EXPECT_FLOAT_EQ(meter.getRate(), 25.0f);
    meter.tick(100.06);
    EXPECT_FLOAT_EQ(meter.getRate(), 2.0f / 0.06f);
}

TEST(FrameRateMeter, ReadsTheSteadyRate) {
    for (double rate : {30.0, 60.0, 144.0, 5000.0}) { // 5000 Hz overflows the stored readings
        FrameRateMeter meter;
        tickSteadily(meter, 10.0, rate, 3.0);
        EXPECT_NEAR(meter.getRate(), rate, rate * 1e-6) << rate;
    }
}

TEST(FrameRateMeter, AfterAStallReadsTheLongIntervalThenRecovers) {
    FrameRateMeter meter;
    double t = tickSteadily(meter, 0.0, 60.0, 3.0);
    t += 5.0;
    meter.tick(t);
    EXPECT_FLOAT_EQ(meter.getRate(), 0.2f); // one interval of 5 s, never 0
    tickSteadily(meter, t, 60.0, 2.5);
    EXPECT_NEAR(meter.getRate(), 60.0f, 1e-3);
}

TEST(FrameRateMeter, FollowsASlowDownOverTwoSeconds) {
    FrameRateMeter meter;
    double t = tickSteadily(meter, 0.0, 60.0, 3.0);
    t = tickSteadily(meter, t, 30.0, 1.0);
    // The last two seconds hold one of each: 60 + 30 intervals over 2 s.
    EXPECT_NEAR(meter.getRate(), 45.0f, 0.5f);
    tickSteadily(meter, t, 30.0, 1.5);
    EXPECT_NEAR(meter.getRate(), 30.0f, 1e-3);
}

TEST(FrameRateMeter, KeepsAFrameExactlyTwoSecondsBack) {
    FrameRateMeter meter;
    meter.tick(0.0);
    meter.tick(0.5);
    meter.tick(2.0);
    EXPECT_FLOAT_EQ(meter.getRate(), 1.0f); // 2 intervals over 2 s; without 0.0, 1 over 1.5 s
    meter.tick(2.25);
    EXPECT_FLOAT_EQ(meter.getRate(), 2.0f / 1.75f);
}

TEST(FrameRateMeter, IgnoresReadingsThatGoBackAndResetsToSixty) {
    FrameRateMeter meter;
    meter.tick(1.0);
    meter.tick(1.1);
    meter.tick(0.5);
    meter.tick(NAN);
    EXPECT_FLOAT_EQ(meter.getRate(), 10.0f);
    meter.tick(1.2);
    EXPECT_FLOAT_EQ(meter.getRate(), 10.0f);
    meter.tick(1.2); // a repeated reading adds an empty interval but no division by zero
    EXPECT_TRUE(std::isfinite(meter.getRate()));
    meter.reset();
    EXPECT_EQ(meter.getRate(), 60.0f);
    meter.tick(0.1); // a reading before the old ones is fine after a reset
    meter.tick(0.2);
    EXPECT_FLOAT_EQ(meter.getRate(), 10.0f);
}

// Runs `frames` frames that each take `work` seconds before the swap and `swapWait` in it,
// sleeping as the pacer says; returns the frames' start times.
std::vector<double> runPaced(FramePacer& pacer, int frames, double work, double swapWait) {
    std::vector<double> starts;
    double t = 0.0;
    for (int i = 0; i < frames; ++i) {
        starts.push_back(t);
        t += work + swapWait;
        const double delay = pacer.delayAfterFrame(t);
        EXPECT_GE(delay, 0.0);
        t += delay;
    }
    return starts;
}

TEST(FramePacer, HoldsFramesToTheRateWhereTheSwapDoesNotWait) {
    FramePacer pacer(60.0);
    const std::vector<double> starts = runPaced(pacer, 121, 0.002, 0.0);
    for (std::size_t i = 2; i < starts.size(); ++i) {
        EXPECT_NEAR(starts[i] - starts[i - 1], 1.0 / 60.0, 1e-9) << i;
    }
}

TEST(FramePacer, AddsNothingWhereTheSwapWaitsForTheDisplay) {
    FramePacer pacer(60.0);
    double t = 0.0;
    for (int i = 0; i < 120; ++i) {
        // Returns from the swap on each refresh, a little late or early.
        t = i / 60.0 + ((i % 3) - 1) * 0.0005;
        EXPECT_EQ(pacer.delayAfterFrame(t), 0.0) << i;
    }
}

TEST(FramePacer, ASlowFrameIsNotMadeUpByAFastBurst) {
    FramePacer pacer(60.0);
    pacer.delayAfterFrame(0.0);
    EXPECT_EQ(pacer.delayAfterFrame(0.1), 0.0); // 100 ms: far past its period
    // The next quick frame waits out a whole period again from the slow one's end.
    EXPECT_NEAR(pacer.delayAfterFrame(0.102), 1.0 / 60.0 - 0.002, 1e-12);
}

TEST(FramePacer, TakesTheMonitorRateAndSixtyWhenItIsUnknown) {
    const struct {
        double rate, period;
    } cases[] = {{144.0, 1.0 / 144.0}, {75.0, 1.0 / 75.0}, {0.0, 1.0 / 60.0},
                 {-30.0, 1.0 / 60.0},  {NAN, 1.0 / 60.0},  {INFINITY, 1.0 / 60.0}};
    for (const auto& c : cases) {
        FramePacer pacer(c.rate);
        pacer.delayAfterFrame(5.0);
        EXPECT_NEAR(pacer.delayAfterFrame(5.0), c.period, 1e-12) << c.rate;
    }
}

TEST(FramePacer, StartsAfreshWhenTheClockGoesBack) {
    FramePacer pacer;
    pacer.delayAfterFrame(10.0);
    EXPECT_EQ(pacer.delayAfterFrame(3.0), 0.0);
    EXPECT_NEAR(pacer.delayAfterFrame(3.001), 1.0 / 60.0 - 0.001, 1e-12);
}

} // namespace
