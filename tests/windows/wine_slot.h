// A Wine prefix for one test at a time. Tests side by side in one prefix share its
// wineserver and desktop process, which then lose keys now and then; each slot has a prefix
// of its own, made once (some 15 s and 700 MB) and kept for later runs, and a test holds its
// slot for as long as it runs. The slot's wineserver and Wine's helper processes are started
// for the test's own X server and stopped with it.
#pragma once

#include "x_session.h"

#include <optional>
#include <string>

class WineSlot {
public:
    /// Takes a free slot of those under `slotsDirectory` (waiting for one when all are busy),
    /// prepares its prefix if that was never done and starts its wineserver on `server`.
    /// Sets WINEPREFIX and WINEDEBUG for the programs this process starts afterwards.
    WineSlot(const XServer& server, const std::string& slotsDirectory);
    /// Stops every Wine process of the prefix and lets the slot go.
    ~WineSlot();
    WineSlot(const WineSlot&) = delete;
    WineSlot& operator=(const WineSlot&) = delete;

    bool ready() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }
    const std::string& prefix() const { return prefix_; }

    /// Stops every Wine process of the prefix and starts its wineserver again, as for a new
    /// test; false (failure() says why) when Wine does not start.
    bool restart();

    /// Runs `wine <arguments>` in the prefix, on the slot's display, with no stdio of ours;
    /// returns its exit status.
    int wine(const std::string& arguments) const;

private:
    bool startWine();

    const XServer& server;
    int lock = -1;
    std::string prefix_;
    std::string failure_;
};

/// The client area of a Wine window: where Wine draws its own frame round it (its X11 driver
/// unmanaged, as here), the child X window that the program draws in, relative to the frame.
struct ClientArea {
    int x = 0, y = 0, width = 0, height = 0;
};
/// The largest child window of `window`, which under Wine is the client area; nothing when
/// it has none.
std::optional<ClientArea> clientArea(const XServer& server, const std::string& window);
