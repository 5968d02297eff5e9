// The common base of the body wrappers: one engine body in a world owned by PhysicsWorld, the
// definitions a derived setup makes it from, the material for the next setup, and what every
// body can do once it exists (query, move, push, destroy).
//
// Positions given or returned are pixels, rotations degrees (positive turns +x towards +y,
// clockwise on screen); velocities, forces and impulses are engine units unless said
// otherwise. Misuse is logged and the call does nothing or returns a neutral value. A
// wrapper whose body is deleted with its world (PhysicsWorld's destruction or a second init)
// is left without a body. Main thread only.
#pragma once

#include "stage/types.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

class b2Shape;

/// A force and the world point (metres) where it acts: what a force rule hands the engine.
struct AppliedForce {
    b2Vec2 force;
    b2Vec2 point;
};

class PhysicsShape {
public:
    /// No body; density, bounce and friction 0.
    PhysicsShape();

    PhysicsShape(const PhysicsShape&) = delete;
    PhysicsShape& operator=(const PhysicsShape&) = delete;

    // Queries.
    bool isBody() const { return body != nullptr; }
    /// The engine body; null without one. The world owns it: do not destroy it.
    b2Body* getBody() const { return body; }
    /// The body's world; null without a body.
    b2World* getWorld() const;
    /// The body's centre of mass in pixels; (0, 0) without a body.
    stage::Vec2f getPosition() const;
    /// Whether the engine has put the body to sleep. Without a body: false, with an error.
    bool isSleeping() const;
    /// The body angle in degrees, not wrapped (past a turn it exceeds 360; it can be
    /// negative); 0 without a body.
    float getRotation() const;

    /// Does nothing here.
    virtual void create();

    // Material and body definition for the next setup; an existing body keeps its own.
    virtual void setBounce(float bounce);
    virtual void setDensity(float density);
    virtual void setFriction(float friction);
    /// Density (0 makes a static body), bounce (restitution) and friction.
    virtual void setPhysics(float density, float bounce, float friction);
    /// Acts on the existing body: every fixture gets the filter. Without a body, nothing.
    virtual void setFilterData(b2Filter filter);
    /// Gravity scale 1 (on) or 0 (off) for the next body.
    virtual void enableGravity(bool enabled);
    virtual void setFixedRotation(bool fixed);
    /// Angular damping for the next body; a negative or non-finite value is refused.
    virtual void setRotationFriction(float damping);

    // Pose and motion of the existing body.
    /// Moves the body origin to (x, y) pixels, angle 0, at rest and awake; the angular
    /// velocity is kept. Logs without a body, while the world is stepping, or for a
    /// non-finite position.
    virtual void setPosition(float x, float y);
    virtual void setPosition(stage::Vec2f position);
    /// Linear velocity in m/s (not pixels).
    virtual void setVelocity(float x, float y);
    virtual void setVelocity(stage::Vec2f velocity);
    /// Scales the present velocity once by f (not the engine's continuous damping).
    virtual void setDamping(float f);
    virtual void setDamping(float fx, float fy);

    // Forces; each wakes the body. Without a body they do nothing.
    /// force * scale, in engine units, at the body origin.
    virtual void addForce(stage::Vec2f force, float scale);
    /// The impulse impulse / PIXELS_PER_METRE at `point`, taken as metres unconverted.
    virtual void addImpulseForce(stage::Vec2f impulse, stage::Vec2f point);
    /// Pushes the body away from `point` (pixels) while the squared distance in square
    /// metres is below `threshold`: amount * (origin - point in metres) at the centre of mass.
    virtual void addRepulsionForce(stage::Vec2f point, float threshold, float amount);

    /// Takes the body out of its world. Logs without a body or while the world is stepping.
    virtual void destroy();
    /// Hooks: nothing here; the circle and the rectangle draw themselves.
    virtual void update();
    virtual void draw();

protected:
    /// Logs the handle at verbose and destroys the body, if any. Not virtual and not public:
    /// wrappers are destroyed through their own class, never through this base.
    ~PhysicsShape();

    /// The checks every setup makes once it has a world: no step in progress (in that world
    /// or the one of the body held) and a finite centre. Logs "<who> - <why> -" and returns
    /// false when one fails.
    bool canSetup(const b2World* world, float x, float y, const char* who) const;
    /// Whether a fixture of this area (square metres) gets a finite mass at the density set;
    /// the engine asserts on an overflowing one. Logs "<who> - <why> -" when not.
    bool massFits(float area, const char* who) const;
    /// The part of a derived setup that is the same for every kind: replaces the body held
    /// (if any) with a new one at (x, y) pixels made from bodyDef and one fixture of `shape`
    /// with the material values. The caller has made the checks above.
    void createBody(b2World* world, float x, float y, const b2Shape& shape);

    /// Takes a force rule's forces, as many at a time as the rule hands over.
    class ForceSink {
    public:
        virtual void take(const AppliedForce* forces, int count) = 0;

    protected:
        ~ForceSink() = default;
    };
    /// What each kind's attraction and repulsion do: the kind's rule for a pull towards
    /// `point` (pixels) at `amount`, each force applied at its point, negated when `repel`;
    /// wakes the body. Without a body, nothing.
    void applyRule(stage::Vec2f point, float amount, bool repel);

    b2FixtureDef fixtureDef;
    b2BodyDef bodyDef;
    b2Body* body = nullptr;
    float density = 0.0f;
    float bounce = 0.0f;
    float friction = 0.0f;

private:
    /// The kind's force rule on the body held, its forces handed to `sink`; only called with
    /// a body. None here.
    virtual void ruleForces(stage::Vec2f point, float amount, ForceSink& sink) const;

    friend class PhysicsWorld;
    /// For the world that is about to delete `body` with itself: the wrapper holding it, if
    /// any, is left without a body. Returns whether one held it.
    static bool releaseHolder(b2Body* body);
};
