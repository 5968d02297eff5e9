// The portable input state: the pointer, and the one record of the keys and buttons held, by
// what holds each (a physical key or button of the backend's, or the program through the entry
// points of stage/input.h), which the backend's reports and those entry points both keep.
// Written only by input.cpp. Part of the platform context.
#pragma once

#include "core/input_rules.h"

namespace stage::detail {

struct InputState {
    int mouseX = 0;
    int mouseY = 0;
    int previousMouseX = 0;
    int previousMouseY = 0;
    HeldInput buttons;
    int lastButton = -1; // the most recently pressed button, which a drag reports
    HeldInput keys;
};

/// A pointer coordinate in whole pixels: truncated towards zero, NaN as 0, and clamped to
/// what an int holds.
int wholePixels(float value);

/// A new window: no press of an earlier one's keys or buttons is held in it; what the program
/// pressed itself stays held.
void forgetDeliveredInput();

} // namespace stage::detail
