// The browser backend's loop and console: the browser calls the frames (one per display
// refresh with vertical sync on), and the loop's end releases the app and the window and tells
// the page; the page's status line and what the page may call of the program.
#include "core/seam/backend_events.h"
#include "core/seam/platform.h"
#include "platform/web/web_platform.h"
#include "stage/log.h"
#include "stage/text.h"
#include "stage/window.h"

#include <emscripten.h>

namespace stage::detail {

namespace {

WebLoopState& loop() {
    static WebLoopState* instance = new WebLoopState(); // never freed, as the core's context
    return *instance;
}

// clang-format off
EM_JS(void, setPageStatus, (const char* state), {
    if (Module['stageStatus']) {
        Module['stageStatus'](UTF8ToString(state));
    }
});
// clang-format on

// clang-format off
EM_JS(void, addPageCalls, (), {
    Module['stageSetLogLevel'] = function(level) {
        Module['_stage_web_set_log_level'](level);
    };
    Module['stageLastDrawMs'] = function() {
        return Module['_stage_web_last_draw_ms']();
    };
    Module['stageKey'] = function(value, down) {
        Module['_stage_web_key'](value, down ? 1 : 0);
    };
    Module['stageWindowSize'] = function() {
        return [Module['_stage_web_window_width'](), Module['_stage_web_window_height']()];
    };
    Module['stageBitmapText'] = function() {
        return {
            text: UTF8ToString(Module['_stage_web_bitmap_text']()),
            cellHeight: Module['_stage_web_bitmap_cell_height'](),
            windowWidth: Module['_stage_web_window_width']()
        };
    };
});
// clang-format on

void applyTiming() {
    if (loop().swapInterval > 0) {
        emscripten_set_main_loop_timing(EM_TIMING_RAF, loop().swapInterval);
    } else {
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 0);
    }
}

void finish() {
    emscripten_cancel_main_loop();
    loop().running = false;
    loopEnded();
    setPageStatus("ended");
}

void frame() {
    bool drew = false;
    if (!stepFrame(false, &drew)) {
        finish();
        return;
    }
    if (!loop().drewFirst && drew) {
        loop().drewFirst = true;
        setPageStatus("running");
    }
}

} // namespace

void showPageStatus(const char* state) {
    setPageStatus(state);
}

void connectPage() {
    addPageCalls();
}

namespace platform {

// The browser paces the frames: it calls them at the display's refresh, and a wait of the
// program's own would only stall the page.
void runLoop() {
    loop().running = true;
    loop().drewFirst = false;
    emscripten_set_main_loop(frame, 0, EM_FALSE);
    applyTiming();
    // Back to the browser's event loop for good: runApp does not return.
    emscripten_exit_with_live_runtime();
}

void setSwapInterval(int interval) {
    loop().swapInterval = interval > 0 ? interval : 0;
    if (loop().running) {
        applyTiming();
    }
}

// What the page reads of the last frame drawn (stage_web_last_draw_ms, stage_web_bitmap_text).
void frameDrawn(const DrawnFrame& frame) {
    loop().lastDrawSeconds = frame.drawSeconds;
    loop().bitmapText = frame.bitmapText;
}

} // namespace platform

} // namespace stage::detail

/// Module.stageLastDrawMs(): how long the last frame's draw took, for the page's benchmark.
extern "C" EMSCRIPTEN_KEEPALIVE double stage_web_last_draw_ms() {
    return stage::detail::loop().lastDrawSeconds * 1000.0;
}

/// Module.stageSetLogLevel(level): stage's log threshold from the page (0 verbose to 5 silent).
extern "C" EMSCRIPTEN_KEEPALIVE void stage_web_set_log_level(int level) {
    stage::setLogLevel(level);
}

/// Module.stageBitmapText().text: the bitmap strings the last frame that drew any drew, one
/// after the other.
extern "C" EMSCRIPTEN_KEEPALIVE const char* stage_web_bitmap_text() {
    return stage::detail::loop().bitmapText.c_str();
}

/// Module.stageBitmapText().cellHeight: how tall the bitmap font's cells are in the window's
/// pixels; windowWidth: how wide the window is, which the page shows at the canvas's width.
extern "C" EMSCRIPTEN_KEEPALIVE int stage_web_bitmap_cell_height() {
    return stage::bitmapCellHeight;
}
extern "C" EMSCRIPTEN_KEEPALIVE int stage_web_window_width() {
    return stage::getWidth();
}

/// Module.stageWindowSize(): [width, height] of the window as the program sees it, whatever
/// the canvas's size on the page or its framebuffer's.
extern "C" EMSCRIPTEN_KEEPALIVE int stage_web_window_height() {
    return stage::getHeight();
}
