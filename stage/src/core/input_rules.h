// The rules by which stage reads every window system's pointer and keys, so that a click or a
// key means the same on each backend: which button a click is, which characters are no
// characters, and which button a release ends. Pure: no state of the context, no window
// system. The backends reach them through the backend events (platform/backend_events.h),
// whose button reports apply them. Internal to stage.
#pragma once

#include <array>

namespace stage::detail {

constexpr int mouseButtonCount = 8; // the buttons a window system reports: 0 to 7

/// The modifiers that change what a click is.
struct ClickModifiers {
    bool control = false;
    bool alt = false;
};

/// The button a press of `button` (stage's numbering: left 0, right 1, middle 2) is delivered
/// as: a left click with Control is the right button and with Alt the middle one, for a mouse
/// or a trackpad with a single button; any other press is the button itself.
int clickedButton(int button, ClickModifiers modifiers);

/// Code points that are no characters to deliver: the C0 and C1 control codes. Keys without
/// a character (Escape, Tab, F1) are delivered by their own values, not through this check.
bool isControlCharacter(unsigned int codepoint);

/// What a press of a physical button delivers: the button it is delivered as (-1, nothing,
/// for a button outside 0 to 7), and first the release of what an earlier press of the same
/// button, still held, was delivered as (-1 when none).
struct ButtonPress {
    int ended = -1;
    int delivered = -1;
};

/// The buttons delivered as held, by the physical button that pressed them, so that a release
/// reports what its press did whatever the modifiers are by then.
class DeliveredButtons {
public:
    /// A press of physical `button`, remembered for its release. A second press of a button
    /// still held (two devices share it: a finger and the mouse on a page) ends the first,
    /// since only one release will come for both.
    ButtonPress press(int button, ClickModifiers modifiers);
    /// A release of physical `button`: the button its press was delivered as, forgotten now;
    /// -1 (nothing delivered) when no press of it was delivered.
    int release(int button);
    /// Forgets every held button, returning what each was delivered as (-1 for those up), in
    /// the order of the physical buttons.
    std::array<int, mouseButtonCount> releaseAll();

private:
    std::array<int, mouseButtonCount> delivered_{{-1, -1, -1, -1, -1, -1, -1, -1}};
};

} // namespace stage::detail
