// Events: typed lists of listeners that the platform notifies, and the argument types of the
// window's events. Listeners run on the main thread, in priority order (lower first), then
// in the order they were added.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace stage {

/// Listener priorities: the app's own handlers run before the platform's reactions (the
/// platform's Escape listener closes the window after the app saw the key).
enum EventPriority { PriorityEarly = 0, PriorityApp = 100, PriorityAfterApp = 200 };

/// A list of listeners. A notification calls the listeners that the list held when it began:
/// listeners added or removed while it runs (by a listener, say) take effect from the next
/// notification that begins after the outermost one in progress has ended. So a listener
/// removed during a notification may still be called by it, when its turn had not come yet.
template <class Args> class Event {
public:
    using Listener = std::function<void(Args&)>;

    /// Adds a listener; the id returned removes it again.
    int add(Listener listener, int priority = PriorityApp) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        const int id = nextId++;
        entries.push_back(Entry{id, priority, std::move(listener), depth > 0, 0});
        if (depth == 0) {
            place(entries.size() - 1);
        }
        return id;
    }

    void remove(int id) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        for (auto& e : entries) {
            if (e.id == id && e.removedAfter == 0) {
                e.removedAfter = removalMark();
            }
        }
        if (depth == 0) {
            settle();
        }
    }

    void clear() {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        for (auto& e : entries) {
            if (e.removedAfter == 0) {
                e.removedAfter = removalMark();
            }
        }
        if (depth == 0) {
            settle();
        }
    }

    /// The listeners that have not been removed, those waiting to take effect included.
    std::size_t size() const {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return static_cast<std::size_t>(std::count_if(
            entries.begin(), entries.end(), [](const Entry& e) { return e.removedAfter == 0; }));
    }

    /// Calls every listener with the arguments, by priority, then in the order added.
    void notify(Args& args) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        ++depth;
        const std::uint64_t mine = ++notifications;
        // Indices stay valid: while a notification runs, additions only append.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            if (!e.waiting && (e.removedAfter == 0 || e.removedAfter >= mine)) {
                // Copied so that a listener removing itself, or adding others (which may move
                // the entries), does not destroy the callable while it runs.
                Listener call = e.listener;
                call(args);
            }
        }
        if (--depth == 0) {
            settle();
        }
    }

private:
    struct Entry {
        int id;
        int priority;
        Listener listener;
        bool waiting;               // added during a notification: not called before it ends
        std::uint64_t removedAfter; // 0: in the list; else the last notification that calls it
    };

    /// During a notification, the removal takes effect for the notifications that begin after
    /// the latest one begun; at other times, at once.
    std::uint64_t removalMark() const { return depth > 0 ? notifications : ~std::uint64_t(0); }

    /// Moves entry `j` into the sorted entries before it: after every entry of the same or a
    /// lower priority. Rotating in place allocates nothing.
    void place(std::size_t j) {
        const auto item = entries.begin() + static_cast<std::ptrdiff_t>(j);
        item->waiting = false;
        const auto at = std::upper_bound(entries.begin(), item, item->priority,
                                         [](int p, const Entry& e) { return p < e.priority; });
        std::rotate(at, item, item + 1);
    }

    /// With no notification running: drops the removed entries and puts the ones that waited
    /// (the last ones, in the order added) in their places.
    void settle() {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const Entry& e) { return e.removedAfter != 0; }),
                      entries.end());
        for (std::size_t j = 0; j < entries.size(); ++j) {
            if (entries[j].waiting) {
                place(j);
            }
        }
    }

    mutable std::recursive_mutex mutex;
    std::vector<Entry> entries;
    int nextId = 1;
    int depth = 0;
    std::uint64_t notifications = 0;
};

/// Notifies every listener of `event` with `args`.
template <class Args> void notifyEvent(Event<Args>& event, Args& args) {
    event.notify(args);
}

struct EventArgs {};

/// Keys arrive as the character they produced ('c' is 99, Shift+c is 'C'); keys without a
/// character use the codes below. Every auto-repeat is one more press.
struct KeyEventArgs {
    enum class Type { Pressed, Released };
    Type type = Type::Pressed;
    int key = 0;
};

enum Key {
    KeyTab = 9,
    KeyReturn = 13,
    KeyEscape = 27,
    KeyBackspace = 8,
    KeyDelete = 127,
    KeyF1 = 0x1000, // F1 to F12 follow in order
    KeyLeft = 0x1100,
    KeyUp,
    KeyRight,
    KeyDown,
    KeyPageUp,
    KeyPageDown,
    KeyHome,
    KeyEnd,
    KeyInsert,
};

enum MouseButton { MouseButtonLeft = 0, MouseButtonRight = 1, MouseButtonMiddle = 2 };

/// Pointer events in the window's pixels (the origin top-left, y down).
struct MouseEventArgs {
    enum class Type { Moved, Dragged, Pressed, Released, Scrolled, Entered, Exited };
    Type type = Type::Moved;
    float x = 0.0f;
    float y = 0.0f;
    int button = 0;
    float scrollX = 0.0f;
    float scrollY = 0.0f;
};

struct ResizeEventArgs {
    int width = 0;
    int height = 0;
};

/// Files dropped on the window, with the pointer position.
struct DragInfo {
    std::vector<std::string> files;
    float x = 0.0f;
    float y = 0.0f;
};

/// The window's events. The loop fires setup, update, draw and exit; the window system's
/// input arrives through the others.
struct CoreEvents {
    Event<EventArgs> setup;
    Event<EventArgs> update;
    Event<EventArgs> draw;
    Event<EventArgs> exit;
    Event<KeyEventArgs> keyPressed;
    Event<KeyEventArgs> keyReleased;
    Event<MouseEventArgs> mouseMoved;
    Event<MouseEventArgs> mouseDragged;
    Event<MouseEventArgs> mousePressed;
    Event<MouseEventArgs> mouseReleased;
    Event<MouseEventArgs> mouseScrolled;
    Event<MouseEventArgs> mouseEntered;
    Event<MouseEventArgs> mouseExited;
    Event<ResizeEventArgs> windowResized;
    Event<DragInfo> fileDragged;
};

CoreEvents& events();

} // namespace stage
