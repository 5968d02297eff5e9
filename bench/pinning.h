// The one core that a pair's two cases share: chosen once, as the idlest when the run starts,
// and the main thread pinned to it while a pair runs.
#pragma once

#include <sched.h>
#include <string>

namespace bench {

/// A core, or -1 when none could be chosen, and how it was chosen.
struct Core {
    int id = -1;
    std::string how;
};

/// Of the cores this process may run on, the one most idle over a quarter of a second.
Core idlestCore();

/// Pins the calling thread to `core` while it lives (nothing when it is -1), then gives back
/// its mask. The driver's rasteriser threads, started with the window, keep theirs.
class Pinned {
public:
    explicit Pinned(int core);
    ~Pinned();
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;

private:
    cpu_set_t saved{};
    bool pinned = false;
};

} // namespace bench
