// The page's context against the sketch's antialiasing: off in setup, as the swarm has it,
// then switched by the key a (between frames, as events come) or by the next update, once
// for each press of the key u. Drawn: a disc, whose edge shows whether the
// context smooths it, and a line of bitmap text, whose glyph atlas is a GL object that each
// new context must be given again.
#include "stage/stage.h"

namespace {

constexpr int background = 0xFDEFC2;
constexpr int disc = 0xBF2545;
constexpr int text = 0x444342;

class AntialiasSketch : public stage::BaseApp {
public:
    void setup() override {
        stage::setVerticalSync(true);
        stage::backgroundHex(background, 255);
        stage::disableAntiAliasing();
    }
    void update() override {
        for (; togglesInUpdate > 0; --togglesInUpdate) {
            toggle();
        }
    }
    void draw() override {
        stage::fill();
        stage::setHexColor(disc);
        stage::setCircleResolution(120);
        stage::drawCircle(640.0f, 360.0f, 200.0f);
        stage::setHexColor(text);
        stage::drawBitmapString(stage::getAntiAliasing() ? "antialiasing on" : "antialiasing off",
                                30.0f, 30.0f);
    }
    void keyPressed(int key) override {
        if (key == 'a') {
            toggle();
        }
        if (key == 'u') {
            ++togglesInUpdate;
        }
    }

private:
    static void toggle() {
        if (stage::getAntiAliasing()) {
            stage::disableAntiAliasing();
        } else {
            stage::enableAntiAliasing();
        }
    }
    int togglesInUpdate = 0;
};

} // namespace

int main() {
    stage::setupOpenGL(1280, 720, stage::WindowMode::Windowed);
    stage::runApp(new AntialiasSketch());
    return 0;
}
