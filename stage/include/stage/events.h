// Events: typed lists of listeners that the platform notifies, and the argument types of the
// window's events. Listeners run on the main thread, in priority order (lower first), then
// in the order they were added.
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace stage {

/// Listener priorities: the app's own handlers run before the platform's reactions (the
/// platform's Escape listener closes the window after the app saw the key).
enum EventPriority { PriorityEarly = 0, PriorityApp = 100, PriorityAfterApp = 200 };

template <class Args> class Event {
public:
    using Listener = std::function<void(Args&)>;

    /// Adds a listener; the id returned removes it again.
    int add(Listener listener, int priority = PriorityApp) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        const int id = nextId++;
        Entry entry{id, priority, std::move(listener)};
        auto at = std::upper_bound(entries.begin(), entries.end(), priority,
                                   [](int p, const Entry& e) { return p < e.priority; });
        entries.insert(at, std::move(entry));
        return id;
    }

    void remove(int id) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        for (auto& e : entries) {
            if (e.id == id) {
                e.listener = nullptr; // removed after the notification in progress, if any
            }
        }
        if (depth == 0) {
            compact();
        }
    }

    void clear() {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        for (auto& e : entries) {
            e.listener = nullptr;
        }
        if (depth == 0) {
            compact();
        }
    }

    std::size_t size() const {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return static_cast<std::size_t>(std::count_if(
            entries.begin(), entries.end(), [](const Entry& e) { return bool(e.listener); }));
    }

    /// Calls every listener with the arguments. A listener may add or remove listeners; those
    /// added during a notification are first called by the next one.
    void notify(Args& args) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        ++depth;
        const std::size_t n = entries.size();
        for (std::size_t i = 0; i < n && i < entries.size(); ++i) {
            if (entries[i].listener) {
                // Copied so that a listener removing itself does not destroy the callable
                // while it runs.
                Listener call = entries[i].listener;
                call(args);
            }
        }
        if (--depth == 0) {
            compact();
        }
    }

private:
    struct Entry {
        int id;
        int priority;
        Listener listener;
    };
    void compact() {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const Entry& e) { return !e.listener; }),
                      entries.end());
    }
    mutable std::recursive_mutex mutex;
    std::vector<Entry> entries;
    int nextId = 1;
    int depth = 0;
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

/// Pointer events in framebuffer pixels (the origin top-left, y down).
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

struct MessageArgs {
    std::string message;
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
    Event<MessageArgs> messageReceived;
};

CoreEvents& events();

} // namespace stage
