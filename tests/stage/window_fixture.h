// A real GLFW window for one test: hidden unless the test asks otherwise, 1280 x 720, closed
// (with any app still running finished first) at the end. Needs a display.
#pragma once

#include "stage/app.h"

#include <gtest/gtest.h>
#include <string>

class WindowTest : public ::testing::Test {
protected:
    static stage::WindowSettings hiddenSettings() {
        stage::WindowSettings settings;
        settings.visible = false;
        return settings;
    }

    void openWindow(const stage::WindowSettings& settings = hiddenSettings()) {
        std::string error;
        ASSERT_TRUE(stage::createWindow(settings, &error)) << error;
    }

    void SetUp() override { openWindow(); }

    void TearDown() override {
        stage::finishApp();
        stage::destroyWindow();
    }
};
