// Input state: pointer and held keys and buttons. Part of the platform context.
#pragma once

#include <bitset>
#include <unordered_set>

namespace stage::detail {

struct InputState {
    int mouseX = 0;
    int mouseY = 0;
    int previousMouseX = 0;
    int previousMouseY = 0;
    std::bitset<8> buttons; // GLFW knows eight mouse buttons
    std::unordered_set<int> keys;
};

} // namespace stage::detail
