// The portable input state: the pointer and the keys and buttons held, as the entry points of
// stage/input.h record them. Written only by input.cpp. Part of the platform context. What
// turns a window system's events into these (which physical button or key a press was
// delivered as) is kept apart, so that resetInput() leaves it alone: the context's
// DeliveredButtons and DeliveredKeys.
#pragma once

#include "core/input_rules.h"

#include <bitset>
#include <unordered_set>

namespace stage::detail {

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

/// A new window: no press of an earlier one is held in it (for the window).
void forgetDeliveredInput();

} // namespace stage::detail
