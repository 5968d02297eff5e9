// Saved swarms: every body's kind, size, pose and motion, as swarm-bench saves a settled swarm
// (bench/scene.h) and as the tests that compare the program's pictures across its builds
// hand one to the program; and SceneApp, the sketch showing one.
#pragma once

#include "SwarmApp.h"

#include <box2d/b2_body.h>
#include <box2d/b2_math.h>
#include <string>
#include <vector>

namespace swarm {

/// One body of a saved swarm. 32-bit fields only: the native, Windows and web builds lay it
/// out alike, and read one another's files.
struct SceneBody {
    enum Kind : int { Circle = 0, Rect = 1 };
    Kind kind;
    float radius; // circles, pixels
    float width;  // rectangles, pixels
    float height;
    b2Vec2 position; // metres
    float angle;     // radians
    b2Vec2 velocity;
    float angularVelocity;
};

/// Every body of one saved swarm, in creation order.
struct Scene {
    int size = 0;
    std::vector<SceneBody> bodies;
};

/// Writes the scenes to a file: each one's size, then its bodies as bytes.
bool saveScenes(const std::string& path, const std::vector<Scene>& scenes, std::string& error);
/// Reads what saveScenes wrote.
bool loadScenes(const std::string& path, std::vector<Scene>& scenes, std::string& error);
/// The same from the file's bytes (`what` names them in the error).
bool parseScenes(const std::string& bytes, const std::string& what, std::vector<Scene>& scenes,
                 std::string& error);
/// The scene of `size` bodies among `scenes`; null when there is none.
const Scene* findScene(const std::vector<Scene>& scenes, int size);

/// Gives the engine's body the saved pose and motion, awake.
void placeBody(b2Body& body, const SceneBody& saved);

/// The sketch showing a saved scene, for the tests that compare the program's pictures
/// across its builds (the native program, swarm.exe and the page, app/main.cpp): set up as
/// the sketch is, with the scene's bodies in place of setup's and the pointer at (x, y), and
/// held: no frame steps the world, so every frame draws the bodies where the scene has them
/// (the overlay's frame rate apart). A step would move them by the engine's arithmetic,
/// whose last bits differ between the builds' C libraries, and the pictures would differ by
/// more than their rasterisers; the pointer's forces would act only in the step after it.
/// Never the program's own path.
class SceneApp : public SwarmApp {
public:
    SceneApp(Scene scene, float x, float y) : scene(std::move(scene)), pointerX(x), pointerY(y) {}
    void setup() override;
    void update() override;

private:
    Scene scene;
    float pointerX, pointerY;
};

} // namespace swarm
