// The loop: the running app, its frame count, the frame-rate meter and the pacer. Written only
// by app.cpp (the meter and frame count as the frame ends). Part of the platform context.
#pragma once

#include "stage/frame_rate.h"

#include <functional>
#include <memory>
#include <vector>

namespace stage {
class BaseApp;
}

namespace stage::detail {

struct LoopState {
    std::shared_ptr<BaseApp> app;
    // Undo the app's registrations on events().
    std::vector<std::function<void()>> unregister;
    bool exitRequested = false;
    bool exitCalled = false;
    unsigned long long frameNum = 0;
    FrameRateMeter meter;
    FramePacer pacer;
};

} // namespace stage::detail
