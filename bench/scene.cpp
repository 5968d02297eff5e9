#include "scene.h"

#include "SwarmSettings.h"
#include "physics/PhysicsUnits.h"
#include "stage/app.h"
#include "stage/input.h"
#include "stage/log.h"
#include "stage/utils.h"

#include <algorithm>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace bench {
namespace {

using swarm::attractionAmount;
using swarm::bounce;
using swarm::density;
using swarm::friction;
using swarm::repulsionAmount;
using swarm::repulsionRadius;

// The same seed for the growth and every restore, so that a replayed population draws the
// same sizes.
constexpr unsigned int seed = 20240611;
constexpr std::size_t setupBodies = 200;
constexpr int settleFrames = 300;
// The pointer's circle while the swarm grows: round the resting point, one turn in 4 s.
constexpr float growthRadius = 120.0f;
constexpr double growthTurnFrames = 240.0;

// Setup alternates circle and rectangle, and so does the growth: body i is a circle when i
// is even, so replaying a snapshot needs nothing but its length.
BodyState::Kind kindOf(std::size_t i) {
    return i % 2 == 0 ? BodyState::Circle : BodyState::Rect;
}

void addByKey(BodyState::Kind kind) {
    const int key = kind == BodyState::Circle ? swarm::keyCircle : swarm::keyRect;
    stage::notifyKeyPressed(key);
    stage::notifyKeyReleased(key);
}

// Visits the sketch's bodies in creation order: f(kind, index within its list).
template <class F> void forEachInCreationOrder(std::size_t count, F f) {
    std::size_t circle = 0, rect = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (kindOf(i) == BodyState::Circle) {
            f(i, BodyState::Circle, circle++);
        } else {
            f(i, BodyState::Rect, rect++);
        }
    }
}

// The growth (save, capture and what follows them) runs in a child process, which the Windows
// build of the benchmark never makes: it starts from the scenes the native one saved.
#ifndef _WIN32
void save(const b2Body& body, BodyState& state) {
    state.position = body.GetPosition();
    state.angle = body.GetAngle();
    state.velocity = body.GetLinearVelocity();
    state.angularVelocity = body.GetAngularVelocity();
}
#endif

#ifndef _WIN32
Snapshot capture(const SwarmApp& app) {
    Snapshot s;
    const auto& circles = app.getCircles();
    const auto& rects = app.getRects();
    s.size = static_cast<int>(circles.size() + rects.size());
    s.bodies.resize(static_cast<std::size_t>(s.size));
    forEachInCreationOrder(s.bodies.size(),
                           [&](std::size_t i, BodyState::Kind kind, std::size_t k) {
                               BodyState& b = s.bodies[i];
                               b = BodyState{};
                               b.kind = kind;
                               if (kind == BodyState::Circle) {
                                   b.radius = circles[k]->getRadius();
                                   save(*circles[k]->getBody(), b);
                               } else {
                                   b.width = rects[k]->getWidth();
                                   b.height = rects[k]->getHeight();
                                   save(*rects[k]->getBody(), b);
                               }
                           });
    return s;
}

/// The growth through `sizes`, from setup or from a saved scene.
std::vector<Snapshot> growInProcess(const std::vector<int>& sizes, const Snapshot* from) {
    std::vector<Snapshot> out;
    auto app = from != nullptr ? restoreSketch(*from) : startSketch();
    if (!app) {
        return out;
    }
    std::size_t count = from != nullptr ? from->bodies.size() : setupBodies;
    double frame = 0.0;
    for (int size : sizes) {
        while (count < static_cast<std::size_t>(size)) {
            const double turn = 2.0 * stage::pi * (frame++ / growthTurnFrames);
            stage::notifyMouseMoved(std::round(pointerX + growthRadius * std::cos(turn)),
                                    std::round(pointerY + growthRadius * std::sin(turn)));
            addByKey(kindOf(count++));
            app->update();
        }
        stage::notifyMouseMoved(pointerX, pointerY);
        for (int i = 0; i < settleFrames; ++i) {
            app->update();
        }
        out.push_back(capture(*app));
    }
    stage::finishApp();
    return out;
}

static_assert(std::is_trivially_copyable<BodyState>::value, "snapshots cross a pipe as bytes");

/// Moves `bytes` through `transfer` (read or write), however many calls it takes. False
/// at an error or the end of the pipe.
template <class Byte, class Transfer>
bool transferAll(Transfer transfer, int fd, Byte* data, std::size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = transfer(fd, data, bytes);
        if (n <= 0) {
            return false;
        }
        data += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const void* data, std::size_t bytes) {
    return transferAll(write, fd, static_cast<const char*>(data), bytes);
}

bool readAll(int fd, void* data, std::size_t bytes) {
    return transferAll(read, fd, static_cast<char*>(data), bytes);
}

// What the child sends, each record led by its tag: a scene (its size, then its bodies), or
// why it could not grow any (text, to the end of the pipe). Without the tag, the parent
// would read the first bytes of a message as a scene's size.
constexpr char sceneTag = 'S';
constexpr char failedTag = 'E';

[[noreturn]] void growInChild(const std::vector<int>& sizes, int fd) {
    stage::setLogSink([](stage::LogLevel, const std::string&, const std::string&) {});
    stage::WindowSettings settings;
    settings.visible = false;
    settings.verticalSync = false;
    std::string error;
    if (!stage::createWindow(settings, &error)) {
        writeAll(fd, &failedTag, 1) && writeAll(fd, error.data(), error.size());
        _exit(2);
    }
    bool ok = true;
    for (const Snapshot& s : growInProcess(sizes, nullptr)) {
        ok = ok && writeAll(fd, &sceneTag, 1) && writeAll(fd, &s.size, sizeof s.size) &&
             writeAll(fd, s.bodies.data(), s.bodies.size() * sizeof(BodyState));
    }
    // No destructors or exit handlers: the parent owns the display connection's fate.
    _exit(ok ? 0 : 1);
}
#endif

} // namespace

#ifndef _WIN32
bool growScenes(const std::vector<int>& sizes, std::vector<Snapshot>& out, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        growInChild(sizes, fds[1]);
    }
    close(fds[1]);
    std::string message;
    out.clear();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        char tag = 0;
        Snapshot s;
        if (!readAll(fds[0], &tag, 1) || tag != sceneTag ||
            !readAll(fds[0], &s.size, sizeof s.size)) {
            break;
        }
        s.bodies.resize(static_cast<std::size_t>(s.size));
        if (!readAll(fds[0], s.bodies.data(), s.bodies.size() * sizeof(BodyState))) {
            break;
        }
        out.push_back(std::move(s));
    }
    if (out.empty()) {
        char buffer[512];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
            message.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.size() != sizes.size()) {
        error = message.empty() ? "the growth of the swarm failed" : message;
        return false;
    }
    return true;
}

bool growFrom(const Snapshot& from, int size, Snapshot& out) {
    std::vector<Snapshot> grown = growInProcess({size}, &from);
    if (grown.empty()) {
        return false;
    }
    out = std::move(grown.front());
    return true;
}
#endif

std::shared_ptr<SwarmApp> startSketch() {
    stage::resetInput();
    stage::seedRandom(seed);
    auto app = std::make_shared<SwarmApp>();
    stage::startApp(app);
    return app;
}

std::shared_ptr<SwarmApp> restoreSketch(const Snapshot& snapshot) {
    auto app = startSketch();
    stage::notifyMouseMoved(pointerX, pointerY);
    for (std::size_t i = setupBodies; i < snapshot.bodies.size(); ++i) {
        addByKey(kindOf(i));
    }
    // All of them before any step, where the growth made them one a step: the step's limit
    // would otherwise keep all but four for later updates.
    app->makeBodiesToCome();
    const auto& circles = app->getCircles();
    const auto& rects = app->getRects();
    if (circles.size() + rects.size() != snapshot.bodies.size()) {
        return nullptr;
    }
    bool same = true;
    forEachInCreationOrder(
        snapshot.bodies.size(), [&](std::size_t i, BodyState::Kind kind, std::size_t k) {
            const BodyState& b = snapshot.bodies[i];
            if (kind == BodyState::Circle) {
                same = same && b.kind == kind && circles[k]->getRadius() == b.radius;
                swarm::placeBody(*circles[k]->getBody(), b);
            } else {
                same = same && b.kind == kind && rects[k]->getWidth() == b.width &&
                       rects[k]->getHeight() == b.height;
                swarm::placeBody(*rects[k]->getBody(), b);
            }
        });
    return same ? app : nullptr;
}

RawScene::RawScene(const Snapshot& snapshot) : world(new b2World(b2Vec2(0.0f, 0.0f))) {
    world->SetAllowSleeping(true);
    std::vector<b2Body*> bodies;
    bodies.reserve(snapshot.bodies.size());
    // Made where the sketch makes them (setup at the centre, the keys at the resting
    // pointer, the same point), so that the engine's broad phase is built the same way.
    for (const BodyState& b : snapshot.bodies) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(pointerX / PIXELS_PER_METRE, pointerY / PIXELS_PER_METRE);
        b2Body* body = world->CreateBody(&def);
        b2FixtureDef fixture;
        fixture.density = density;
        fixture.friction = friction;
        fixture.restitution = bounce;
        if (b.kind == BodyState::Circle) {
            b2CircleShape shape;
            shape.m_radius = b.radius / PIXELS_PER_METRE;
            fixture.shape = &shape;
            body->CreateFixture(&fixture);
            circles.push_back({body, b.radius});
        } else {
            const float hx = (b.width / 2.0f) / PIXELS_PER_METRE;
            const float hy = (b.height / 2.0f) / PIXELS_PER_METRE;
            b2PolygonShape shape;
            shape.SetAsBox(hx, hy);
            fixture.shape = &shape;
            body->CreateFixture(&fixture);
            rects.push_back({body, {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}}});
        }
        bodies.push_back(body);
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        swarm::placeBody(*bodies[i], snapshot.bodies[i]);
    }
}

RawScene::~RawScene() = default;

void RawScene::step() {
    world->Step(1.0f / 60.0f, 40, 20);

    const float mx = pointerX, my = pointerY;
    const b2Vec2 p(mx / PIXELS_PER_METRE, my / PIXELS_PER_METRE);
    auto repelled = [&](const b2Transform& xf) {
        const float dx = xf.p.x * PIXELS_PER_METRE - mx;
        const float dy = xf.p.y * PIXELS_PER_METRE - my;
        return std::sqrt(dx * dx + dy * dy) < repulsionRadius;
    };
    for (const Circle& c : circles) {
        const b2Transform& xf = c.body->GetTransform();
        const bool repel = repelled(xf);
        const float amount = repel ? repulsionAmount : attractionAmount;
        // The two-force rule: the origin divided by the scale once more, and a point one
        // radius away at the body angle (degrees and back, as the sketch has it).
        const b2Vec2 a(xf.p.x / PIXELS_PER_METRE, xf.p.y / PIXELS_PER_METRE);
        const float q = c.radius / PIXELS_PER_METRE;
        const float degrees = static_cast<float>(c.body->GetAngle() * (180.0 / stage::pi));
        const float theta = static_cast<float>(static_cast<double>(degrees) * stage::pi / 180.0);
        const b2Vec2 b(a.x + q * std::cos(theta), a.y + q * std::sin(theta));
        const b2Vec2 f1 = amount * (p - b2Mul(xf, a));
        const b2Vec2 f2 = amount * (p - b2Mul(xf, b));
        c.body->ApplyForce(repel ? -f1 : f1, p, true);
        c.body->ApplyForce(repel ? -f2 : f2, p, true);
    }
    for (const Rect& r : rects) {
        const b2Transform& xf = r.body->GetTransform();
        const bool repel = repelled(xf);
        const float amount = repel ? repulsionAmount : attractionAmount;
        for (const b2Vec2& corner : r.corners) {
            const b2Vec2 f = amount * (p - b2Mul(xf, corner));
            r.body->ApplyForce(repel ? -f : f, p, true);
        }
    }
}

bool RawScene::samePoses(const SwarmApp& app) const {
    auto same = [](const b2Body& a, const b2Body& b) {
        const b2Transform& x = a.GetTransform();
        const b2Transform& y = b.GetTransform();
        return std::memcmp(&x, &y, sizeof x) == 0;
    };
    const auto& appCircles = app.getCircles();
    const auto& appRects = app.getRects();
    if (appCircles.size() != circles.size() || appRects.size() != rects.size()) {
        return false;
    }
    for (std::size_t i = 0; i < circles.size(); ++i) {
        if (!same(*appCircles[i]->getBody(), *circles[i].body)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (!same(*appRects[i]->getBody(), *rects[i].body)) {
            return false;
        }
    }
    return true;
}

} // namespace bench
