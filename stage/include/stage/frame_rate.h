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

/// The running app's measured frame rate (60 until the second frame).
float getFrameRate();
/// Frames drawn since the app started.
unsigned long long getFrameNum();

} // namespace stage
