// Input state: pointer and held keys and buttons. Part of the platform context.
#pragma once

#include <array>
#include <bitset>
#include <unordered_map>
#include <unordered_set>

namespace stage::detail {

constexpr int mouseButtonCount = 8; // GLFW knows eight mouse buttons

struct InputState {
    int mouseX = 0;
    int mouseY = 0;
    int previousMouseX = 0;
    int previousMouseY = 0;
    std::bitset<mouseButtonCount> buttons;
    int lastButton = -1; // the most recently pressed button, which a drag reports
    std::unordered_set<int> keys;

    // Window-system bookkeeping, so that releases report what the presses did.
    // The button each physical button was delivered as (Control-click is right).
    std::array<int, mouseButtonCount> deliveredButton{{-1, -1, -1, -1, -1, -1, -1, -1}};
    // The scancode of the latest key press, which the character that follows belongs to.
    int pendingScancode = -1;
    // The key value that each held scancode was delivered as.
    std::unordered_map<int, int> deliveredKey;
};

} // namespace stage::detail
