// The argument of PhysicsWorld's contact events: the two fixtures that began or stopped
// touching. Both belong to the engine world and are valid only during the notification.
#pragma once

class b2Fixture;

struct PhysicsContactArgs {
    b2Fixture* fixtureA = nullptr;
    b2Fixture* fixtureB = nullptr;
};
