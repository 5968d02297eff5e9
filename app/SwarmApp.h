// The sketch: a weightless world of circles and rectangles that swarm round the pointer.
// The platform drives it (setup once, then update and draw every frame, input in between)
// and owns it.
#pragma once

#include "physics/PhysicsCircle.h"
#include "physics/PhysicsRect.h"
#include "physics/PhysicsWorld.h"
#include "stage/app.h"

#include <deque>
#include <memory>
#include <vector>

namespace swarm {
struct SceneBody; // SwarmScene.h
}

class SwarmApp : public stage::BaseApp {
public:
    ~SwarmApp() override = default;

    /// Platform settings, the world without gravity stepped at 60 Hz, then 100 circles and
    /// 100 rectangles at the window's centre.
    void setup() override;
    /// The bodies pressed for that the step has room for, one world step, then the forces
    /// round the pointer, which act in the next step.
    void update() override;
    /// Circles, then rectangles over them, then the text overlay on top.
    void draw() override;
    /// 'c' adds a circle and 'b' a rectangle at the pointer, at once or, after more presses
    /// since the last frame than a step takes in, in a later update; 't' toggles full screen.
    void keyPressed(int key) override;
    void keyReleased(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    void mouseReleased(int x, int y, int button) override;

    // Read access for tests and benchmarks; the lists only ever grow.
    const PhysicsWorld& getPhysics() const { return physics; }
    const std::vector<std::shared_ptr<PhysicsCircle>>& getCircles() const { return circles; }
    const std::vector<std::shared_ptr<PhysicsRect>>& getRects() const { return rects; }
    /// The bodies pressed for that later updates will make.
    std::size_t getBodiesToCome() const { return pressed.size(); }
    /// Makes every body pressed for now, past the limit of a step: for a benchmark that
    /// restores a saved swarm body by body before any step, never on the sketch's own path.
    void makeBodiesToCome();
    /// Replaces every body with those of a saved scene, made in its order with its sizes and
    /// given its poses and motion: for the tests that draw a saved scene (SwarmScene.h), in
    /// setup, never on the sketch's own path.
    void replaceBodies(const std::vector<swarm::SceneBody>& bodies);

private:
    void addCircle(float x, float y, float radius);
    void addRect(float x, float y, float width, float height);
    /// A body pressed for, with its kind, the pointer where it was pressed and the sizes drawn
    /// then (a circle's radius is its width).
    struct PressedBody {
        bool circle;
        float x, y, width, height;
    };
    /// Makes the body at once, or queues it after as many as the next step takes in.
    void press(const PressedBody& body);
    /// Makes the queued bodies that the next step has room for.
    void makePressed();
    void make(const PressedBody& body);

    // The bodies pressed for and not made yet, in the order pressed, and how many the next
    // step takes in already.
    std::deque<PressedBody> pressed;
    int madeForNextStep = 0;

    // Declared in this order so that destruction releases every body (rectangles, then
    // circles) before the world they live in.
    PhysicsWorld physics;
    std::vector<std::shared_ptr<PhysicsCircle>> circles;
    std::vector<std::shared_ptr<PhysicsRect>> rects;
};
