// Window and loop state. Part of the platform context.
#pragma once

#include "stage/app.h"
#include "stage/frame_rate.h"

#include <atomic>
#include <memory>

struct GLFWwindow;

namespace stage::detail {

struct WindowState {
    GLFWwindow* window = nullptr;
    WindowSettings settings;
    WindowMode mode = WindowMode::Windowed;
    int width = 0;  // framebuffer
    int height = 0; // framebuffer
    bool verticalSync = true;
    // Windowed placement to restore when leaving full screen.
    int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;
    // Bumped for every context made, so GPU objects know whether theirs still exists.
    unsigned long long contextGeneration = 0;
};

struct LoopState {
    std::shared_ptr<BaseApp> app;
    bool exitRequested = false;
    bool shown = false;
    unsigned long long frameNum = 0;
    FrameRateMeter meter;
};

struct PlatformState {
    bool initialised = false;
    double clockStart = 0.0;
    // Written by the signal handler, read by the loop; lock-free, so async-signal-safe.
    std::atomic<int> pendingSignal{0};
};

} // namespace stage::detail
