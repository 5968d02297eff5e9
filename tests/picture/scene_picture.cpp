// swarm_scene_picture FOLDER: grows the swarm's 200 bodies as swarm-bench does and lets them
// settle round the pointer at the window's centre, saves that scene as FOLDER/scene.bin, has
// the real program draw it on a private Xvfb (SWARM_TEST_SCENE, app/main.cpp) and writes its
// window's picture to FOLDER/native.png: the picture every other build's is held against.
#include "compare.h"
#include "scene.h"
#include "x_session.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef SWARM_BINARY
#error "SWARM_BINARY must name the program"
#endif

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "swarm_scene_picture: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return fail("usage: swarm_scene_picture FOLDER");
    }
    const std::string folder = argv[1];
    const std::string scenePath = folder + "/scene.bin";
    const std::string picturePath = folder + "/native.png";
    XServer server;
    if (!server.running()) {
        return fail(server.failure());
    }
    // The growth's hidden window is on the same server.
    ::setenv("DISPLAY", server.display().c_str(), 1);
    std::vector<bench::Snapshot> scenes;
    std::string error;
    if (!bench::growScenes({200}, scenes, error) || !bench::saveScenes(scenePath, scenes, error)) {
        return fail(error);
    }
    // Off the window, so that no pointer of the server's reaches the program.
    server.run("xdotool mousemove " + std::to_string(XServer::screenWidth - 5) + " " +
               std::to_string(XServer::screenHeight - 5));
    ::setenv("SWARM_TEST_SCENE", scenePath.c_str(), 1);
    ::setenv("SWARM_TEST_POINTER", "640,360", 1);
    SwarmRun run(server, {SWARM_BINARY});
    if (run.waitForWindow(Seconds(60)).empty()) {
        return fail("the program showed no window: " + run.standardError());
    }
    std::vector<std::string> seen;
    if (!run.waitForBodies(200, Seconds(60), seen)) {
        return fail("the overlay never read 200 bodies:\n" + join(seen) + run.standardError());
    }
    if (!writePicture(run.capture(), picturePath)) {
        return fail("could not write " + picturePath);
    }
    std::printf("%s\n%s\n", scenePath.c_str(), picturePath.c_str());
    return 0;
}
