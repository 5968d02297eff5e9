// An X display that takes a connection and holds it: the client's greeting is read and no
// answer comes, until (if ever) the display is let go, and from then on every byte goes both
// ways between the client and a real display. Its socket is in the abstract namespace, where
// Xlib looks first, so that no file is left behind.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class HeldDisplay {
public:
    HeldDisplay();
    ~HeldDisplay();
    HeldDisplay(const HeldDisplay&) = delete;
    HeldDisplay& operator=(const HeldDisplay&) = delete;

    bool listening() const { return number >= 0; }
    std::string name() const { return ":" + std::to_string(number); }

    /// Waits until a client has connected and sent its greeting (the 12 bytes that open the X
    /// protocol): from then on it waits for the server's.
    bool clientWaiting(std::chrono::duration<double> timeout);
    /// Connects to the real `display` (":N"), passes on the greeting held so far and from
    /// then on relays in both directions until either side closes. False when the real
    /// display cannot be reached.
    bool letGo(const std::string& display);

private:
    void relay(int server);

    int listener = -1;
    int client = -1;
    int number = -1;
    std::string greeting;
    std::thread relaying;
    std::atomic<bool> stopping{false};
};
