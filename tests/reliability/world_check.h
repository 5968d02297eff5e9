// What the long and hostile runs check of the real sketch: that its world holds only bodies
// that can be (finite positions, angles and velocities), and how much memory the process holds.
#pragma once

#include "SwarmApp.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

/// Every engine body's position, angle and velocities, and every wrapper's position as the
/// sketch reads it, are finite numbers.
inline ::testing::AssertionResult worldIsFinite(const SwarmApp& app) {
    const b2World* world = app.getPhysics().getWorld();
    if (world == nullptr) {
        return ::testing::AssertionFailure() << "no engine world";
    }
    int index = 0;
    for (const b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext(), ++index) {
        const b2Vec2 p = b->GetPosition();
        const b2Vec2 v = b->GetLinearVelocity();
        for (float value : {p.x, p.y, b->GetAngle(), v.x, v.y, b->GetAngularVelocity()}) {
            if (!std::isfinite(value)) {
                return ::testing::AssertionFailure()
                       << "engine body " << index << ": position (" << p.x << ", " << p.y
                       << "), angle " << b->GetAngle() << ", velocity (" << v.x << ", " << v.y
                       << "), spin " << b->GetAngularVelocity();
            }
        }
    }
    auto finite = [](stage::Vec2f p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    for (std::size_t i = 0; i < app.getCircles().size(); ++i) {
        if (!finite(app.getCircles()[i]->getPosition())) {
            return ::testing::AssertionFailure() << "circle " << i << " is not at a finite place";
        }
    }
    for (std::size_t i = 0; i < app.getRects().size(); ++i) {
        if (!finite(app.getRects()[i]->getPosition())) {
            return ::testing::AssertionFailure() << "rect " << i << " is not at a finite place";
        }
    }
    return ::testing::AssertionSuccess();
}

/// The process's resident memory in bytes (/proc/self/statm).
inline std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}
