#include "SwarmApp.h"
#include "WindowIcon.h"
#include "stage/app.h"

#ifndef SWARM_APP_ID
#error "SWARM_APP_ID must name the program to the desktop"
#endif

int main() {
    stage::WindowSettings window;
    window.width = 1280;
    window.height = 720;
    window.mode = stage::WindowMode::Windowed;
    // What groups the window with its launcher in a dock: the desktop entry names this class.
    window.windowClass = SWARM_APP_ID;
#ifndef __EMSCRIPTEN__
    window.icon = windowIcon(); // a page shows its own icon, not the window's
#endif
    stage::setupOpenGL(window);
    // The platform takes ownership and releases the sketch when the loop ends.
    stage::runApp(new SwarmApp());
    return 0;
}
