// The sketch's one handle on the Box2D world: makes it with the program's defaults, steps it
// by a fixed time per frame, hands the raw world to the body wrappers and clears it out when
// destroyed. Body wrappers create and destroy their own bodies in getWorld().
//
// Lengths reaching the engine are metres (see PhysicsUnits.h). Without a world (before
// init), setGravity, wakeupShapes and update log a warning and do nothing; the queries give
// 0 or null. Main thread only.
#pragma once

#include "physics/PhysicsContactArgs.h"
#include "physics/PhysicsDebugRenderer.h"
#include "stage/events.h"
#include "stage/types.h"

#include <box2d/b2_world_callbacks.h>

class b2World;
class b2Body;

class PhysicsWorld : public b2ContactListener {
public:
    /// No engine world yet: call init.
    PhysicsWorld();
    /// Destroys every body and joint left in the world, then the world. Wrappers still
    /// holding one of those bodies are left without one, with one warning for them all.
    ~PhysicsWorld() override;

    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Publish the two fixtures on contactBeganEvent / contactEndedEvent. They run only if
    /// the wrapper is registered as the world's contact listener, which nothing here does.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    /// A fresh, empty world with the defaults: gravity (0, 5) m/s^2, 30 steps per second,
    /// 40 velocity and 20 position iterations, sleeping allowed. An earlier world is deleted
    /// with all its bodies, as the destructor does; release the body wrappers that used it
    /// first. Logs "PhysicsWorld:: - world created -" at notice.
    void init();
    /// Steps per second; each update advances the world by 1 / fps seconds. Not checked.
    void setFPS(float fps);
    /// The world's gravity in m/s^2 (y down); wakes every sleeping body. initialGravity
    /// keeps the value init used.
    void setGravity(float x, float y);
    /// Wakes every sleeping body.
    void wakeupShapes();
    /// One fixed engine step of 1 / targetFps seconds, whatever time has passed.
    void update();

    /// The engine world; null before init.
    b2World* getWorld() const { return engineWorld; }
    /// 0 without a world.
    int getBodyCount() const;
    int getJointCount() const;

    /// Outlines the edges of groundBody, if there is one, in purple; the caller's style is
    /// kept. Without a ground it does nothing.
    void drawGround();

    float targetFps = 0.0f;
    int velocityIterationCount = 0;
    int positionIterationCount = 0;
    /// Gravity (x, y) that init gives a new world.
    stage::Vec3f initialGravity;
    /// Owned; null before init.
    b2World* engineWorld = nullptr;
    PhysicsDebugRenderer debugRenderer;
    /// Pixels per metre handed to the debug renderer.
    float worldScale = 0.0f;
    bool sleepingAllowed = false;
    /// A body of engineWorld whose edge fixtures drawGround outlines; init forgets it.
    b2Body* groundBody = nullptr;
    stage::Event<PhysicsContactArgs> contactBeganEvent;
    stage::Event<PhysicsContactArgs> contactEndedEvent;

private:
    /// Before engineWorld is deleted: every wrapper still holding one of its bodies is left
    /// without it, and one warning says how many there were.
    void releaseShapes();
};
