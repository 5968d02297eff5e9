// The frame-rate meter behind getFrameRate: frames per second over the last two seconds,
// computed from clock readings that the caller hands in (so a test can drive it).
#pragma once

#include <array>
#include <cstddef>

namespace stage {

class FrameRateMeter {
public:
    /// `window` is how far back frames count, in seconds; `initial` is shown until a second
    /// frame gives an interval to measure.
    explicit FrameRateMeter(double window = 2.0, float initial = 60.0f);

    /// Records a frame that ended at `seconds` (a monotonic reading). Readings that go
    /// backwards are ignored.
    void tick(double seconds);

    /// Frames per second: the intervals between the frames of the last `window` seconds
    /// divided by the time they span. The newest interval always counts, so after a stall
    /// the meter reads the slow rate instead of 0.
    float getRate() const { return rate; }

    void reset();

private:
    // Fixed storage: ticking never allocates. At very high frame rates the oldest readings
    // fall out early, which still leaves hundreds of intervals to average.
    static constexpr std::size_t capacity = 1024;
    std::array<double, capacity> times{};
    std::size_t first = 0; // index of the oldest reading
    std::size_t count = 0;
    double window;
    float initial;
    float rate;
};

/// The loop's own pacing for where the buffer swap does not wait for the display (some drivers,
/// virtual displays): frames start at most `rate` times per second, on a steady grid. Where
/// the swap does wait, every frame has already taken its period and the pacer adds nothing.
/// Works on clock readings that the caller hands in, so a test can drive it.
class FramePacer {
public:
    /// Rates that are not positive and finite mean 60.
    explicit FramePacer(double rate = 60.0);

    void setRate(double rate);
    double getRate() const { return 1.0 / period; }

    /// Called when a frame has been presented at `seconds` (a monotonic reading); returns how
    /// many seconds to wait before the next frame starts (0 for none). A frame that overran its
    /// period starts the grid afresh instead of being made up by a burst of short frames.
    double delayAfterFrame(double seconds);

    void reset();

private:
    double period;
    double last = 0.0; // when the latest frame counted as started
    bool started = false;
};

/// The running app's measured frame rate (60 until the second frame).
float getFrameRate();
/// Frames drawn since the app started.
unsigned long long getFrameNum();

} // namespace stage
