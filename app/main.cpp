#include "SwarmApp.h"
#include "stage/app.h"

int main() {
    stage::setupOpenGL(1280, 720, stage::WindowMode::Windowed);
    // The platform takes ownership and releases the sketch when the loop ends.
    stage::runApp(new SwarmApp());
    return 0;
}
