// The rules by which stage reads every window system's pointer and keys, so that a click or a
// key means the same on each backend: which button a click is, what Control makes of a
// character and which characters are no characters, and what a press or a release delivers of
// what is held. Pure: no state of the context, no window system. The backends reach them
// through the backend events (core/seam/backend_events.h), whose button and key reports apply
// them. Internal to stage.
#pragma once

#include <limits>
#include <optional>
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

/// A key press reported with no physical key behind it (a character that an input method sent
/// on its own): pressed and let go at once, since no release of it will come.
constexpr int noPhysicalKey = -1;

/// What a report of a press or a release delivers, in order: the release of `released`, then
/// the press of `pressed`, let go at once too when `letGo` is true; nothing for either that is
/// empty.
struct Delivery {
    std::optional<int> released;
    std::optional<int> pressed;
    bool letGo = false;
};

/// The one record of what is held of one kind of input, the keys or the buttons: each value
/// held (a key's value, a button's number, as its press was delivered) with what holds it, in
/// the order pressed. A holder is a physical key or button, by the backend's number for it, or
/// the program, through stage/input.h's entry points. A value is held while anything holds
/// it, so that a release reports what its press did whatever the modifiers are by then, and
/// the sketch hears a value let go only when nothing holds it any more.
class HeldInput {
public:
    /// The holder of the program's own presses (a test's, a script's): no window system's
    /// release lets go of them, only the program's or a loss of focus.
    static constexpr int program = std::numeric_limits<int>::min();

    /// Whether anything holds `value`.
    bool holds(int value) const;
    /// Whether anything is held at all.
    bool any() const { return !held_.empty(); }
    /// What physical `holder` holds; empty when nothing.
    std::optional<int> heldBy(int holder) const;
    /// `holder` holds `value`: a physical holder in place of what it held, the program besides
    /// what it holds already.
    void hold(int holder, int value);
    /// Physical `holder` lets go: what it held, empty when nothing.
    std::optional<int> letGo(int holder);
    /// Nothing holds `value` any more.
    void letGoOf(int value);
    /// Forgets everything held, returning each value that was held once, in the order pressed.
    std::vector<int> releaseAll();
    /// Forgets what the physical keys or buttons hold, leaving what the program holds.
    void forgetPhysical();

private:
    std::vector<std::pair<int, int>> held_; // (holder, value), in the order pressed
};

/// A press of physical `key` (the backend's number for it, or noPhysicalKey) delivered as
/// `value` (0: it delivers nothing, and what the key holds stays). `repeat`: the window
/// system's auto-repeat of a held key, which goes on only with a press that was delivered. A
/// key held as another value lets go of that one first. Every press delivered is one more
/// press, repeats included.
Delivery pressKey(HeldInput& keys, int key, int value, bool repeat);

/// A press of physical `button` (one outside 0 to 7 delivers nothing), delivered as
/// clickedButton() has it. A second press of a button still held (two devices share it: a
/// finger and the mouse on a page) ends the first, since only one release will come for both.
/// A button that another physical button holds already is not pressed again.
Delivery pressButton(HeldInput& buttons, int button, ClickModifiers modifiers);

/// A release of physical `holder`: what its press was delivered as, when nothing else holds
/// that; empty (nothing delivered) when no press of it was delivered.
std::optional<int> release(HeldInput& held, int holder);

} // namespace stage::detail
