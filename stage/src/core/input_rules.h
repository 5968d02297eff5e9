// The rules by which stage reads every window system's pointer and keys, so that a click or a
// key means the same on each backend: which button a click is, what Control makes of a
// character and which characters are no characters, and which button or key a release ends.
// Pure: no state of the context, no window system. The backends reach them through the
// backend events (core/seam/backend_events.h), whose button and key reports apply them.
// Internal to stage.
#pragma once

#include <array>
#include <utility>
#include <vector>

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

/// The character that `c` becomes when typed with Control, as Xlib makes it: '@' to '~' and
/// space become the control codes 0 to 31, and the digits 2 to 8 and '/' the control codes
/// that US terminals put on them; everything else stays as it is (Control+1 is '1'). A key
/// that Control turns into a control character therefore delivers nothing.
unsigned int withControl(unsigned int c);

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

/// A key press reported with no physical key behind it (a character that an input method sent
/// on its own): pressed and let go at once, since no release of it will come.
constexpr int noPhysicalKey = -1;

/// The keys delivered as held, by the physical key that pressed them (the backend's own number
/// for it), so that a release reports what its press did whatever the modifiers are by then,
/// and a physical key holds one value at a time. Key values are never 0.
class DeliveredKeys {
public:
    /// What a press delivers, in order: a release of `released`, then a press of `pressed`,
    /// released at once too when `letGo` is true; 0 for either that is not delivered.
    struct Delivery {
        int released = 0;
        int pressed = 0;
        bool letGo = false;
    };
    /// A press of physical `key` delivered as `value` (0: it delivers nothing, and what the
    /// key holds stays). `repeat`: the window system's auto-repeat of a held key, which goes
    /// on only with a press that was delivered. A key held as another value lets go of that
    /// one first.
    Delivery press(int key, int value, bool repeat);
    /// A release of physical `key`: the value its press was delivered as, forgotten now; 0
    /// when no press of it was delivered.
    int release(int key);
    /// Forgets every held key, returning what each was delivered as, in the order pressed.
    std::vector<int> releaseAll();

private:
    std::vector<std::pair<int, int>> held_; // (physical key, value), in the order pressed
};

} // namespace stage::detail
