// The null backend's window: an EGL display on Mesa's surfaceless platform, which needs no
// window system and draws with llvmpipe where there is no GPU, an OpenGL 2.1 context, and a
// pbuffer as the window's framebuffer, made anew at each new size. Its monitor is fixed
// (null_platform.h); its frames are paced by the core alone.
#include "core/seam/backend_events.h"
#include "core/seam/platform.h"
#include "platform/null/null_platform.h"
#include "stage/log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <algorithm>
#include <cstdio>
#include <string>

namespace stage::null {

namespace {

// Written only here; never freed, as the core's context, so that the shutdown routine at exit
// still finds it.
struct NullWindowState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    // The largest framebuffer EGL makes with the config, as a window system has a largest
    // window: larger sizes are held to it.
    int maxWidth = 1, maxHeight = 1;
    // The windowed size that leaving full screen and restoring go back to.
    int windowedWidth = 0, windowedHeight = 0;
    bool closeAsked = false;
    WindowRecord record;
};

NullWindowState& state() {
    static NullWindowState* instance = new NullWindowState();
    return *instance;
}

std::string eglReason(const char* what) {
    char code[32];
    std::snprintf(code, sizeof code, " (EGL error 0x%04x)", static_cast<unsigned>(eglGetError()));
    return what + std::string(code);
}

// The first config of 8-bit RGBA with a depth buffer, drawable into a pbuffer with desktop
// OpenGL, with `samples` samples a pixel or more (none: single-sampled).
EGLConfig chooseConfig(EGLDisplay display, int samples) {
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 24,
                                 EGL_SAMPLE_BUFFERS,
                                 samples > 0 ? 1 : 0,
                                 EGL_SAMPLES,
                                 samples > 0 ? samples : 0,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, &config, 1, &count) != EGL_TRUE || count < 1) {
        return nullptr;
    }
    return config;
}

// A size the framebuffer can have: at least 1 x 1, at most the largest.
void holdToLimits(int& width, int& height) {
    width = std::clamp(width, 1, state().maxWidth);
    height = std::clamp(height, 1, state().maxHeight);
}

EGLSurface makeSurface(int width, int height) {
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return eglCreatePbufferSurface(state().display, state().config, attributes);
}

detail::View viewOf(int width, int height) {
    return detail::framebufferView(width, height, width, height);
}

// A framebuffer of width x height in place of the current one, with the context current on
// it; its pixels are undefined until drawn, as a resized window's are.
void resizeFramebuffer(int width, int height) {
    NullWindowState& null = state();
    holdToLimits(width, height);
    if (null.surface == EGL_NO_SURFACE ||
        (width == null.record.width && height == null.record.height)) {
        return;
    }
    const EGLSurface surface = makeSurface(width, height);
    if (surface == EGL_NO_SURFACE) {
        log(LogLevel::Warning, "null window: no framebuffer of %d x %d: %s", width, height,
            eglReason("eglCreatePbufferSurface").c_str());
        return;
    }
    eglMakeCurrent(null.display, surface, surface, null.context);
    eglDestroySurface(null.display, null.surface);
    null.surface = surface;
    null.record.width = width;
    null.record.height = height;
}

} // namespace

const WindowRecord& window() {
    return state().record;
}

void closeAsked() {
    state().closeAsked = true;
}

// The core asks for the view itself (platform::currentView) once it hears of it.
void fullscreenTakenAway() {
    NullWindowState& null = state();
    if (!null.record.open || !null.record.fullscreen) {
        return;
    }
    resizeFramebuffer(null.windowedWidth, null.windowedHeight);
    null.record.fullscreen = false;
    detail::fullscreenEnded();
}

void windowSystemResized(int width, int height) {
    NullWindowState& null = state();
    if (!null.record.open) {
        return;
    }
    null.record.iconified = width == 0 && height == 0;
    if (width > 0 && height > 0) {
        resizeFramebuffer(width, height);
    }
    detail::viewChanged(detail::platform::currentView());
}

} // namespace stage::null

namespace stage::detail::platform {

using null::state;

bool start(std::string* error) {
    null::NullWindowState& null = state();
    if (null.display != EGL_NO_DISPLAY) {
        return true;
    }
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        *error = "no EGL display: this EGL has no platforms (EGL_EXT_platform_base)";
        return false;
    }
    const EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
        *error = "no EGL display: " + null::eglReason("Mesa's surfaceless platform is not there");
        return false;
    }
    null.display = display;
    return true;
}

void terminate() {
    null::NullWindowState& null = state();
    if (null.display != EGL_NO_DISPLAY) {
        eglTerminate(null.display);
        eglReleaseThread();
        null.display = EGL_NO_DISPLAY;
    }
}

bool openWindow(const WindowSettings& settings, View& view, std::string* error) {
    null::NullWindowState& null = state();
    const int samples = std::max(0, settings.samples);
    null.config = null::chooseConfig(null.display, samples);
    if (null.config == nullptr && samples > 0) {
        null.config = null::chooseConfig(null.display, 0); // as a driver without multisampling
    }
    if (null.config == nullptr || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        *error = "no OpenGL 2.1 context: " + null::eglReason("EGL has no config for it");
        return false;
    }
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    null.context = eglCreateContext(null.display, null.config, EGL_NO_CONTEXT, version);
    if (null.context == EGL_NO_CONTEXT) {
        *error = "no OpenGL 2.1 context: " + null::eglReason("EGL could not make it");
        return false;
    }
    eglGetConfigAttrib(null.display, null.config, EGL_MAX_PBUFFER_WIDTH, &null.maxWidth);
    eglGetConfigAttrib(null.display, null.config, EGL_MAX_PBUFFER_HEIGHT, &null.maxHeight);
    const bool fill = settings.mode == WindowMode::GameMode;
    int width = fill ? null::monitorWidth : settings.width;
    int height = fill ? null::monitorHeight : settings.height;
    null::holdToLimits(width, height);
    null.surface = null::makeSurface(width, height);
    if (null.surface == EGL_NO_SURFACE ||
        eglMakeCurrent(null.display, null.surface, null.surface, null.context) != EGL_TRUE) {
        *error = "no OpenGL 2.1 context: " + null::eglReason("its framebuffer could not be made");
        closeWindow();
        return false;
    }
    EGLint configSamples = 0;
    eglGetConfigAttrib(null.display, null.config, EGL_SAMPLES, &configSamples);
    null.record = null::WindowRecord{};
    null.record.open = true;
    null.record.width = width;
    null.record.height = height;
    null.record.samples = configSamples;
    null.record.title = settings.title;
    null.windowedWidth = width;
    null.windowedHeight = height;
    null.closeAsked = false;
    view = null::viewOf(width, height);
    return true;
}

void closeWindow() {
    null::NullWindowState& null = state();
    if (null.display == EGL_NO_DISPLAY) {
        return;
    }
    eglMakeCurrent(null.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (null.surface != EGL_NO_SURFACE) {
        eglDestroySurface(null.display, null.surface);
        null.surface = EGL_NO_SURFACE;
    }
    if (null.context != EGL_NO_CONTEXT) {
        eglDestroyContext(null.display, null.context);
        null.context = EGL_NO_CONTEXT;
    }
    null.record.open = false;
    null.record.width = null.record.height = 0;
    null::forgetPosted();
}

void makeContextCurrent() {
    const null::NullWindowState& null = state();
    if (null.context != EGL_NO_CONTEXT) {
        eglMakeCurrent(null.display, null.surface, null.surface, null.context);
    }
}

// A pbuffer is never shown: there is no refresh to wait for, and the core paces the loop.
void setSwapInterval(int interval) {
    state().record.swapInterval = interval;
}

void showWindow() {
    state().record.shown = true;
}

// A pbuffer has no front buffer: its pixels stay as drawn, for the read-back.
void swapBuffers() {
    null::NullWindowState& null = state();
    eglSwapBuffers(null.display, null.surface);
    ++null.record.swaps;
}

bool closeRequested() {
    return state().closeAsked;
}

bool enterFullscreen() {
    null::NullWindowState& null = state();
    null.windowedWidth = null.record.width;
    null.windowedHeight = null.record.height;
    null::resizeFramebuffer(null::monitorWidth, null::monitorHeight);
    null.record.fullscreen = true;
    return true;
}

void leaveFullscreen() {
    null::NullWindowState& null = state();
    null::resizeFramebuffer(null.windowedWidth, null.windowedHeight);
    null.record.fullscreen = false;
}

void setFramebufferShape(int width, int height) {
    null::resizeFramebuffer(width, height);
}

View currentView() {
    const null::NullWindowState& null = state();
    return null.record.iconified ? null::viewOf(0, 0)
                                 : null::viewOf(null.record.width, null.record.height);
}

void setTitle(const std::string& title) {
    state().record.title = title;
}

// As a window system does: the minimised window's framebuffer is 0 x 0 from the next poll on,
// and the restored one's its size again.
void iconify() {
    null::Event event;
    event.kind = null::Event::Kind::Resized;
    null::post(event);
}

void restore() {
    null::Event event;
    event.kind = null::Event::Kind::Resized;
    event.width = state().record.width;
    event.height = state().record.height;
    null::post(event);
}

double refreshRate() {
    return null::monitorRefreshRate;
}

void runLoop() {
    while (stepFrame(true)) {
    }
}

void frameDrawn(const DrawnFrame& frame) {
    state().record.drawSeconds = frame.drawSeconds;
    state().record.bitmapText = frame.bitmapText;
}

} // namespace stage::detail::platform
