#include "SwarmApp.h"

#include "SwarmScene.h"
#include "SwarmSettings.h"
#include "stage/frame_rate.h"
#include "stage/graphics.h"
#include "stage/input.h"
#include "stage/log.h"
#include "stage/text.h"
#include "stage/utils.h"

#include <cmath>
#include <string>

namespace {

using namespace swarm;

// Integer halving: an odd size truncates, so every body lands on a whole pixel.
float centreX() {
    return static_cast<float>(stage::getWidth() / 2);
}
float centreY() {
    return static_cast<float>(stage::getHeight() / 2);
}

// Inside the radius the body is pushed away, at or beyond it pulled in: one call each frame.
template <class Body> void pushOrPull(Body& body, stage::Vec2f pointer, float radius) {
    const stage::Vec2f position = body.getPosition();
    const float dx = position.x - pointer.x;
    const float dy = position.y - pointer.y;
    if (std::sqrt(dx * dx + dy * dy) < radius) {
        body.addRepulsionForce(pointer, repulsionAmount);
    } else {
        body.addAttractionPoint(pointer, attractionAmount);
    }
}

} // namespace

void SwarmApp::setup() {
    stage::setVerticalSync(true);
    stage::backgroundHex(backgroundColor, 255);
    stage::setLogLevel(stage::LogLevel::Notice);
    stage::disableAntiAliasing();

    physics.init();
    physics.setGravity(0.0f, 0.0f);
    physics.setFPS(60.0f);

    for (int i = 0; i < initialBodiesOfEachKind; ++i) {
        const float radius = stage::random(initialRadiusMin, initialRadiusMax);
        addCircle(centreX(), centreY(), radius);
        const float width = stage::random(initialSideMin, initialSideMax);
        const float height = stage::random(initialSideMin, initialSideMax);
        addRect(centreX(), centreY(), width, height);
    }
}

void SwarmApp::update() {
    makePressed();
    physics.update();
    madeForNextStep = 0;

    const stage::Vec2f pointer(static_cast<float>(stage::getMouseX()),
                               static_cast<float>(stage::getMouseY()));
    const float radius = static_cast<float>(
        stage::getMousePressed(stage::AnyMouseButton) ? repulsionRadiusPressed : repulsionRadius);
    for (std::size_t i = 0; i < circles.size(); ++i) {
        pushOrPull(*circles[i], pointer, radius);
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        pushOrPull(*rects[i], pointer, radius);
    }
}

void SwarmApp::draw() {
    // Fill and colour before every body: a body's draw may leave either changed.
    for (const auto& circle : circles) {
        stage::fill();
        stage::setHexColor(circleColor);
        circle->draw();
    }
    for (const auto& rect : rects) {
        stage::fill();
        stage::setHexColor(rectColor);
        rect->draw();
    }

    physics.drawGround();

    std::string text;
    text += "Press [c] for circles\n";
    text += "Press [b] for blocks\n";
    text += "Total Bodies: " + stage::toString<int>(physics.getBodyCount()) + "\n";
    text += "Total Joints: " + stage::toString<int>(physics.getJointCount()) + "\n\n";
    text += "FPS: " + stage::toString(stage::getFrameRate(), 1) + "\n";
    stage::setHexColor(textColor);
    stage::drawBitmapString(text, 30.0f, 30.0f);
}

void SwarmApp::keyPressed(int key) {
    // Three separate tests, each made whatever the one before found.
    const auto x = static_cast<float>(mouseX), y = static_cast<float>(mouseY);
    if (key == keyCircle) {
        const float radius = stage::random(addedSizeMin, addedSizeMax);
        press({true, x, y, radius, radius});
    }
    if (key == keyRect) {
        const float width = stage::random(addedSizeMin, addedSizeMax);
        const float height = stage::random(addedSizeMin, addedSizeMax);
        press({false, x, y, width, height});
    }
    if (key == keyFullscreen) {
        stage::toggleFullscreen();
    }
}

void SwarmApp::keyReleased(int key) {
    (void)key;
}

void SwarmApp::mouseMoved(int x, int y) {
    (void)x, (void)y;
}

void SwarmApp::mouseDragged(int x, int y, int button) {
    (void)x, (void)y, (void)button;
}

void SwarmApp::mousePressed(int x, int y, int button) {
    (void)x, (void)y, (void)button;
}

void SwarmApp::mouseReleased(int x, int y, int button) {
    (void)x, (void)y, (void)button;
}

void SwarmApp::addCircle(float x, float y, float radius) {
    std::shared_ptr<PhysicsCircle> circle(new PhysicsCircle());
    circle->setPhysics(density, bounce, friction);
    circle->setup(physics.getWorld(), x, y, radius);
    circles.push_back(circle);
}

void SwarmApp::addRect(float x, float y, float width, float height) {
    std::shared_ptr<PhysicsRect> rect(new PhysicsRect());
    rect->setPhysics(density, bounce, friction);
    rect->setup(physics.getWorld(), x, y, width, height);
    rects.push_back(rect);
}

// A burst of presses (thousands queued while the program was held up, a script clicking the
// page's button) would put every body on the same pixel in one step, where the engine's
// contacts grow with the square of their number: seconds a frame and gigabytes. Each press
// still makes one body where it was pressed, but a step takes in only a few new ones.
void SwarmApp::press(const PressedBody& body) {
    if (pressed.empty() && madeForNextStep < bodiesJoiningPerStep) {
        make(body);
        ++madeForNextStep;
    } else {
        pressed.push_back(body);
    }
}

void SwarmApp::makePressed() {
    while (!pressed.empty() && madeForNextStep < bodiesJoiningPerStep) {
        make(pressed.front());
        pressed.pop_front();
        ++madeForNextStep;
    }
}

void SwarmApp::makeBodiesToCome() {
    for (; !pressed.empty(); pressed.pop_front()) {
        make(pressed.front());
    }
}

void SwarmApp::replaceBodies(const std::vector<swarm::SceneBody>& bodies) {
    rects.clear();
    circles.clear();
    for (const swarm::SceneBody& saved : bodies) {
        if (saved.kind == swarm::SceneBody::Circle) {
            addCircle(0.0f, 0.0f, saved.radius);
            swarm::placeBody(*circles.back()->getBody(), saved);
        } else {
            addRect(0.0f, 0.0f, saved.width, saved.height);
            swarm::placeBody(*rects.back()->getBody(), saved);
        }
    }
}

void SwarmApp::make(const PressedBody& body) {
    if (body.circle) {
        addCircle(body.x, body.y, body.width);
    } else {
        addRect(body.x, body.y, body.width, body.height);
    }
}
