// A window of another program on an X display, which takes the keyboard's focus as a click on
// it or Alt+Tab would give it: for the tests of what a window does when it loses the focus.
// Closed with its connection.
#pragma once

struct _XDisplay;

class OtherWindow {
public:
    /// A 100 x 100 window at (x, y) of the screen of `display` (DISPLAY when null), mapped.
    explicit OtherWindow(const char* display = nullptr, int x = 0, int y = 0);
    ~OtherWindow();
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;

    /// Whether the window is on the screen, as it is once the X server has mapped it.
    bool viewable();
    /// Gives the window the keyboard's focus.
    void takeFocus();

private:
    _XDisplay* display;
    unsigned long window = 0;
};
