// The scenes the benchmarks start from: the swarm grown the way a user grows it (the 200 of
// setup, then one body a frame through the key path at a pointer moving on a circle, then
// 300 frames to settle), saved once per run at each size, and put back into a fresh sketch
// or into a bare engine world with the same bodies in the same order.
#pragma once

#include "SwarmApp.h"
#include "SwarmScene.h"

#include <box2d/b2_math.h>
#include <memory>
#include <string>
#include <vector>

namespace bench {

/// Where the pointer rests while a scene settles and while every case runs (pixels).
constexpr float pointerX = 640.0f;
constexpr float pointerY = 360.0f;

/// A body of a settled swarm and every body of one, in creation order: the program's own
/// format for saved scenes (SwarmScene.h), which the tests that draw a saved scene read too.
using BodyState = swarm::SceneBody;
using Snapshot = swarm::Scene;

// Growing needs fork() and is the native build's: the Windows build only restores the scenes
// the native one saved.

/// Grows one swarm through each of `sizes` (ascending, the first at least 200) and saves it
/// once settled at each. Runs in a child process so that the growth's own memory (the
/// engine keeps every contact block it ever used) never reaches the measuring process.
/// False with a reason when the child could not open a window or failed.
bool growScenes(const std::vector<int>& sizes, std::vector<Snapshot>& out, std::string& error);

/// Grows a saved scene on to `size` bodies the same way (one a frame at the circling
/// pointer, then the settling frames), in this process, whose window must exist. For the
/// sizes picked once the measuring has begun; false when the scene does not restore.
bool growFrom(const Snapshot& from, int size, Snapshot& out);

/// The snapshots in a file (each one's size, then its bodies as bytes), so that the web and
/// Windows builds' benchmarks start from the scenes this one grew.
using swarm::findScene;
using swarm::loadScenes;
using swarm::saveScenes;

/// A fresh sketch set up with the run's fixed seed, the pointer at (0, 0) as before the
/// first mouse event; it is the platform's running app.
std::shared_ptr<SwarmApp> startSketch();

/// A fresh sketch, set up and grown through the key path to the snapshot's bodies (the same
/// sizes, as the random source is replayed), each then given its saved pose and motion. The
/// sketch is the platform's running app; the pointer rests at (pointerX, pointerY).
std::shared_ptr<SwarmApp> restoreSketch(const Snapshot& snapshot);

/// The same scene driven on Box2D alone: the same bodies made in the same order at the same
/// places, moved to the same poses, stepped as the sketch steps (1/60 s, 40 and 20
/// iterations) with the sketch's force rules written inline. The floor for the sketch's
/// update.
class RawScene {
public:
    explicit RawScene(const Snapshot& snapshot);
    ~RawScene();
    RawScene(const RawScene&) = delete;
    RawScene& operator=(const RawScene&) = delete;

    /// One frame: the engine step, then the forces round the resting pointer.
    void step();
    /// Whether the sketch's bodies have exactly this scene's poses, bit for bit, kind by
    /// kind in list order.
    bool samePoses(const SwarmApp& app) const;

private:
    struct Circle {
        b2Body* body;
        float radius; // pixels
    };
    struct Rect {
        b2Body* body;
        b2Vec2 corners[4]; // the box's vertices in the body frame, metres
    };
    std::unique_ptr<b2World> world;
    std::vector<Circle> circles;
    std::vector<Rect> rects;
};

} // namespace bench
