#include "SwarmApp.h"
#include "SwarmScene.h"
#include "WindowIcon.h"
#include "stage/app.h"
#include "stage/log.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#ifndef SWARM_APP_ID
#error "SWARM_APP_ID must name the program to the desktop"
#endif

namespace {

// The tests that hold the program's pictures against one another across its builds
// (tests/picture) hand it a saved scene to draw instead of the swarm of setup (SceneApp in
// SwarmScene.h). The native program and swarm.exe take it from the environment,
// SWARM_TEST_SCENE naming a file that swarm-bench's format holds (its first scene is drawn)
// and SWARM_TEST_POINTER the pointer, "x,y" in the window's pixels; the page from its
// Module.swarmTestScene. The program's command line and manual stay as a user knows them:
// no option is offered, and a launcher that passes arguments or files reaches nothing. Only
// a test sets those variables, and the program reads them once, before its window opens.
struct TestScene {
    swarm::Scene scene;
    float x = 0.0f, y = 0.0f;
};

/// The scene the environment asks for, read before the window opens; none when it asks for
/// none. A scene asked for that cannot be had ends the program with one line.
std::unique_ptr<TestScene> testSceneFromEnvironment() {
    const char* path = std::getenv("SWARM_TEST_SCENE");
    if (path == nullptr) {
        return nullptr;
    }
    auto wanted = std::make_unique<TestScene>();
    std::vector<swarm::Scene> scenes;
    std::string error;
    const char* pointer = std::getenv("SWARM_TEST_POINTER");
    if (pointer == nullptr || std::sscanf(pointer, "%f,%f", &wanted->x, &wanted->y) != 2) {
        error = "SWARM_TEST_POINTER wants the pointer as x,y";
    } else if (swarm::loadScenes(path, scenes, error)) {
        wanted->scene = std::move(scenes.front());
        return wanted;
    }
    std::fprintf(stderr, "swarm: SWARM_TEST_SCENE: %s\n", error.c_str());
    std::exit(1);
}

#ifdef __EMSCRIPTEN__
std::string sceneBytes;

// Module.swarmTestScene(bytes, x, y): the running sketch makes way for the first of the saved
// scenes in `bytes` (a Uint8Array), the pointer at (x, y); false, and an error logged, when
// the bytes hold none.
// clang-format off
EM_JS(void, addTestSceneCall, (), {
    Module['swarmTestScene'] = function(bytes, x, y) {
        const at = Module['_swarm_test_scene_buffer'](bytes.length);
        HEAPU8.set(bytes, at);
        return Module['_swarm_test_scene'](x, y) === 1;
    };
});
// clang-format on
#endif

} // namespace

#ifdef __EMSCRIPTEN__
extern "C" EMSCRIPTEN_KEEPALIVE char* swarm_test_scene_buffer(int size) {
    sceneBytes.assign(static_cast<std::size_t>(size), '\0'); // a Uint8Array's length
    return sceneBytes.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE int swarm_test_scene(float x, float y) {
    std::vector<swarm::Scene> scenes;
    std::string error;
    if (!swarm::parseScenes(sceneBytes, "Module.swarmTestScene", scenes, error)) {
        stage::log(stage::LogLevel::Error, "%s", error.c_str());
        return 0;
    }
    stage::startApp(std::make_shared<swarm::SceneApp>(scenes.front(), x, y));
    return 1;
}
#endif

int main() {
    const std::unique_ptr<TestScene> testScene = testSceneFromEnvironment();
    stage::WindowSettings window;
    window.width = 1280;
    window.height = 720;
    window.mode = stage::WindowMode::Windowed;
    // What groups the window with its launcher in a dock: the desktop entry names this class.
    window.windowClass = SWARM_APP_ID;
#ifndef __EMSCRIPTEN__
    window.icon = windowIcon(); // a page shows its own icon, not the window's
#else
    addTestSceneCall();
#endif
    stage::setupOpenGL(window);
    // The platform takes ownership and releases the sketch when the loop ends.
    if (testScene) {
        stage::runApp(std::make_shared<swarm::SceneApp>(std::move(testScene->scene), testScene->x,
                                                        testScene->y));
    } else {
        stage::runApp(new SwarmApp());
    }
    return 0;
}
