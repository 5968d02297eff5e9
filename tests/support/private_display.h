// An X server (Xvfb) of this test process's own, so that tests that move the pointer and type
// do not reach, or get disturbed by, other tests' windows on a shared display.
#pragma once

#include <string>
#include <sys/types.h>

class PrivateDisplay {
public:
    PrivateDisplay() = default;
    ~PrivateDisplay() { stop(); }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    /// Starts Xvfb on a display number it picks itself and points DISPLAY at it. Returns false
    /// with the reason when the server does not come up within a few seconds. Without `glx`
    /// the server offers no OpenGL at all.
    bool start(std::string* error, bool glx = true);
    void stop();
    /// The server stops answering (SIGSTOP), as a display whose machine or connection froze;
    /// thaw() lets it go on.
    void freeze();
    void thaw();

private:
    pid_t pid = -1;
};
