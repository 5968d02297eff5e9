// The portable input state: the pointer and the keys and buttons held, as the entry points of
// stage/input.h record them. Written only by input.cpp. Part of the platform context. What a
// window system needs to turn its own events into these (which physical button a press was
// delivered as, say) lives in that platform's own state, so that resetInput() leaves it alone.
#pragma once

#include <bitset>
#include <unordered_set>

namespace stage::detail {

constexpr int mouseButtonCount = 8; // the buttons a window system reports: 0 to 7

struct InputState {
    int mouseX = 0;
    int mouseY = 0;
    int previousMouseX = 0;
    int previousMouseY = 0;
    std::bitset<mouseButtonCount> buttons;
    int lastButton = -1; // the most recently pressed button, which a drag reports
    std::unordered_set<int> keys;
};

/// A pointer coordinate in whole pixels: truncated towards zero, NaN as 0, and clamped to
/// what an int holds.
int wholePixels(float value);

} // namespace stage::detail
