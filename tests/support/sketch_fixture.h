// The real SwarmApp in a hidden window, stepped by hand: set up with a fixed seed, so a test
// can replay the random draws that the population made.
#pragma once

#include "SwarmApp.h"
#include "picture.h"

#include <gtest/gtest.h>
#include <memory>

class SketchTest : public ::testing::Test {
protected:
    static constexpr unsigned int seed = 20240611;

    void SetUp() override { open(1280, 720); }
    void TearDown() override;

    /// Replaces whatever the fixture opened with a window of this size (and multisampling, 4
    /// samples as the real program asks for) and a started app.
    void open(int width, int height, int samples = 4);

    /// What one frame's draw puts in the back buffer, read back without swapping: the clear
    /// to the background, the screen view and the sketch's draw, as the loop does them.
    Picture drawAndRead();

    std::shared_ptr<SwarmApp> app;
};
