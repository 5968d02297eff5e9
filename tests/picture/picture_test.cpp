// The rules two pictures of one scene are held to (compare.h), and the native program drawing
// a saved scene (swarm_scene_picture, through SWARM_TEST_SCENE): the bodies where the scene
// has them, the overlay counting them, and the picture held still, the same at every run.
#include "SwarmScene.h"
#include "SwarmSettings.h"
#include "compare.h"
#include "physics/PhysicsUnits.h"
#include "x_session.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#ifndef SWARM_SCENE_PICTURE
#error "SWARM_SCENE_PICTURE must name the scene's picture program"
#endif
#ifndef SWARM_BINARY
#error "SWARM_BINARY must name the program"
#endif

namespace {

constexpr int background = swarm::backgroundColor;
constexpr int square = swarm::rectColor;

// A 40 x 30 picture of the background with a 10 x 10 square at (10, 10), and a "text" box at
// (25, 2) to (39, 12) whose right part (from x = 33) is exempt.
Picture fixture() {
    Picture p;
    p.width = 40;
    p.height = 30;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int hex = x >= 10 && x < 20 && y >= 10 && y < 20 ? square : background;
            p.rgb.push_back(static_cast<std::uint8_t>(hex >> 16));
            p.rgb.push_back(static_cast<std::uint8_t>(hex >> 8));
            p.rgb.push_back(static_cast<std::uint8_t>(hex));
        }
    }
    return p;
}

PictureRules fixtureRules(double least) {
    PictureRules rules;
    rules.leastIdentical = least;
    rules.text = {25, 2, 39, 12};
    rules.textExempt = {33, 2, 39, 12};
    return rules;
}

struct RuleCase {
    const char* name;
    std::vector<std::pair<int, int>> changed; // pixels given another colour
    double least;
    bool passes;
    long onEdges, offEdges, inText;
};

void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}

class PictureRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PictureRulesTest, HoldsTheOtherPictureToTheReference) {
    const RuleCase& c = GetParam();
    const Picture reference = fixture();
    Picture other = reference;
    for (const auto& [x, y] : c.changed) {
        setPixel(other, x, y, 0x000000);
    }
    const PictureComparison got = comparePictures(reference, other, fixtureRules(c.least));
    EXPECT_EQ(got.passed, c.passes) << got.report;
    EXPECT_EQ(got.onEdges, c.onEdges) << got.report;
    EXPECT_EQ(got.offEdges, c.offEdges) << got.report;
    EXPECT_EQ(got.inText, c.inText) << got.report;
    EXPECT_EQ(got.identical + got.exempt + got.onEdges + got.offEdges, 1200L) << got.report;
}

// 60 of the 1,200 pixels are exempt: a share counts the 1,140 compared.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureRulesTest,
    ::testing::Values(RuleCase{"identical", {}, 1.0, true, 0, 0, 0},
                      // (10, 10) is the square's corner, (9, 15) the background beside it.
                      RuleCase{"on edges", {{10, 10}, {9, 15}, {19, 19}}, 0.99, true, 3, 0, 0},
                      RuleCase{"inside the square", {{15, 15}}, 0.99, false, 0, 1, 0},
                      RuleCase{"on the background", {{2, 25}}, 0.99, false, 0, 1, 0},
                      RuleCase{"more than the bound", {{10, 10}, {9, 15}}, 0.999, false, 2, 0, 0},
                      RuleCase{"in the text", {{26, 3}}, 0.99, false, 0, 1, 1},
                      RuleCase{"in the exempt part", {{34, 3}, {38, 11}}, 1.0, true, 0, 0, 0}),
    [](const ::testing::TestParamInfo<RuleCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(PictureRules, PicturesOfOtherSizesFail) {
    Picture smaller = fixture();
    smaller.height = 29;
    smaller.rgb.resize(40 * 29 * 3);
    const PictureComparison got = comparePictures(fixture(), smaller, fixtureRules(0.5));
    EXPECT_FALSE(got.passed);
    EXPECT_NE(got.report.find("differ in size"), std::string::npos) << got.report;
}

// A folder of this test's own, removed with it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        char name[] = "/tmp/swarm-picture-XXXXXX";
        path = ::mkdtemp(name) != nullptr ? name : "";
    }
    ~TemporaryFolder() {
        if (!path.empty()) {
            std::system(("rm -rf '" + path + "'").c_str());
        }
    }
    std::string path;
};

// The scene drawn by the native program into a folder: the scene and the picture.
struct Drawn {
    std::vector<swarm::Scene> scenes;
    Picture picture;
};

Drawn drawScene(const std::string& folder) {
    Drawn drawn;
    const int status = std::system((std::string(SWARM_SCENE_PICTURE) + " " + folder).c_str());
    EXPECT_EQ(status, 0);
    std::string error;
    EXPECT_TRUE(swarm::loadScenes(folder + "/scene.bin", drawn.scenes, error)) << error;
    drawn.picture = readPicture(folder + "/native.png");
    return drawn;
}

TEST(SavedScene, TheNativeProgramDrawsItsBodiesWhereTheSceneHasThem) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const Drawn drawn = drawScene(folder.path);
    ASSERT_EQ(drawn.scenes.size(), 1u);
    const swarm::Scene& scene = drawn.scenes.front();
    ASSERT_EQ(scene.size, 200);
    const Picture& picture = drawn.picture;
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);
    const std::vector<std::string> overlay = readBitmapText(picture, 30, 30, 6, swarm::textColor);
    EXPECT_EQ(bodiesShown(overlay), 200) << join(overlay);

    // Held where the scene has them. Rectangles are drawn over the circles, so a rectangle's
    // centre is a rectangle's colour; a circle's colour holds half its radius from its
    // centre, away from the line it draws at its angle, unless a rectangle lies over it there.
    int wrong = 0;
    std::string where;
    for (const swarm::SceneBody& b : scene.bodies) {
        const float reach = b.kind == swarm::SceneBody::Circle ? 0.5f * b.radius : 0.0f;
        const float x = b.position.x * PIXELS_PER_METRE - reach * std::cos(b.angle);
        const float y = b.position.y * PIXELS_PER_METRE - reach * std::sin(b.angle);
        std::vector<int> colours = {swarm::rectColor};
        if (b.kind == swarm::SceneBody::Circle) {
            colours.push_back(swarm::circleColor);
        }
        const int seen =
            picture.hexAt(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        if (std::find(colours.begin(), colours.end(), seen) == colours.end()) {
            ++wrong;
            where += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    EXPECT_EQ(wrong, 0) << "bodies not drawn where the scene has them:" << where;
    // And nothing of them far off the ring the scene settled in round (640, 360).
    int outside = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int hex = picture.hexAt(x, y);
            outside += (hex == swarm::circleColor || hex == swarm::rectColor) &&
                       std::hypot(x - 640.0, y - 360.0) > 400.0;
        }
    }
    EXPECT_EQ(outside, 0);

    // Every cell of the overlay lies in the rules' text box, and the frame rate's in its
    // exempt part.
    const PictureRules rules = swarmPictureRules();
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (picture.hexAt(x, y) == swarm::textColor) {
                EXPECT_TRUE(rules.text.holds(x, y)) << "text at (" << x << ", " << y << ")";
            }
        }
    }
    const PixelBox& digits = rules.textExempt;
    EXPECT_GT(
        picture.countColor(swarm::textColor, digits.left, digits.top, digits.right, digits.bottom),
        0)
        << "no digits of the frame rate in the exempt box";
}

// The scenes' file: what is saved comes back bit for bit, in place of whatever the list held;
// a file cut short, or of no scene, is refused whole.
TEST(SavedScene, TheFileGivesBackWhatWasSavedAndRefusesAnyOther) {
    TemporaryFolder folder;
    const std::string path = folder.path + "/scenes.bin";
    swarm::SceneBody circle{swarm::SceneBody::Circle, 12.5f, 0, 0, {1, 2}, 0.5f, {-3, 4}, 6};
    swarm::SceneBody rect{swarm::SceneBody::Rect, 0, 8, 16, {20, 10}, -1, {0.25f, 0}, -0.5f};
    const std::vector<swarm::Scene> saved = {{2, {circle, rect}}, {1, {rect}}};
    std::string error;
    ASSERT_TRUE(swarm::saveScenes(path, saved, error)) << error;
    std::vector<swarm::Scene> loaded = {{1, {circle}}};
    ASSERT_TRUE(swarm::loadScenes(path, loaded, error)) << error;
    ASSERT_EQ(loaded.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(loaded[i].size, saved[i].size);
        ASSERT_EQ(loaded[i].bodies.size(), saved[i].bodies.size());
        EXPECT_EQ(std::memcmp(loaded[i].bodies.data(), saved[i].bodies.data(),
                              saved[i].bodies.size() * sizeof(swarm::SceneBody)),
                  0);
    }

    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const int none = 0;
    for (const auto& [name, refused] : std::vector<std::pair<std::string, std::string>>{
             {"cut short", bytes.substr(0, bytes.size() - 1)},
             {"empty", ""},
             {"of a scene of no bodies", std::string(reinterpret_cast<const char*>(&none), 4)}}) {
        loaded = saved;
        EXPECT_FALSE(swarm::parseScenes(refused, name, loaded, error)) << name;
        EXPECT_TRUE(loaded.empty()) << name;
        EXPECT_EQ(error, name + ": not a file of saved scenes");
    }
}

// The sketch gets the scene as saved, body by body in its order: each one's size, pose and
// motion (which a benchmark that restores a scene steps on from), and none of setup's.
TEST(SavedScene, TheSketchTakesEveryBodyAsSaved) {
    const swarm::Scene scene = {
        3,
        {{swarm::SceneBody::Circle, 12.5f, 0, 0, {20, 10}, 0.5f, {-3, 4}, 6},
         {swarm::SceneBody::Rect, 0, 8, 16, {21, 11}, -1, {0.25f, 0}, -0.5f},
         {swarm::SceneBody::Circle, 18, 0, 0, {22, 12}, 2, {1, -1}, 0.125f}}};
    swarm::SceneApp app(scene, 640, 360);
    app.setup();
    ASSERT_EQ(app.getCircles().size(), 2u);
    ASSERT_EQ(app.getRects().size(), 1u);
    const b2Body* bodies[] = {app.getCircles()[0]->getBody(), app.getRects()[0]->getBody(),
                              app.getCircles()[1]->getBody()};
    for (std::size_t i = 0; i < 3; ++i) {
        const swarm::SceneBody& saved = scene.bodies[i];
        EXPECT_EQ(bodies[i]->GetPosition(), saved.position) << i;
        EXPECT_EQ(bodies[i]->GetAngle(), saved.angle) << i;
        EXPECT_EQ(bodies[i]->GetLinearVelocity(), saved.velocity) << i;
        EXPECT_EQ(bodies[i]->GetAngularVelocity(), saved.angularVelocity) << i;
        EXPECT_TRUE(bodies[i]->IsAwake()) << i;
    }
    EXPECT_EQ(app.getCircles()[0]->getRadius(), 12.5f);
    EXPECT_EQ(app.getCircles()[1]->getRadius(), 18.0f);
    EXPECT_EQ(app.getRects()[0]->getWidth(), 8.0f);
    EXPECT_EQ(app.getRects()[0]->getHeight(), 16.0f);
}

// A scene asked for that cannot be had ends the program before any window, with one line.
TEST(SavedScene, OneTheProgramCannotReadEndsItWithOneLineAndStatus1) {
    TemporaryFolder folder;
    const std::string garbage = folder.path + "/garbage.bin";
    std::system(("printf 'not a scene' > '" + garbage + "'").c_str());
    for (const auto& [scene, pointer, says] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {folder.path + "/missing.bin", "640,360", "missing.bin: No such file or directory"},
             {garbage, "640,360", "garbage.bin: not a file of saved scenes"},
             {garbage, "640", "SWARM_TEST_POINTER wants the pointer as x,y"}}) {
        const std::string err = folder.path + "/err.txt";
        const int status =
            std::system(("env -u DISPLAY SWARM_TEST_SCENE='" + scene + "' SWARM_TEST_POINTER='" +
                         pointer + "' " + SWARM_BINARY + " 2>'" + err + "'")
                            .c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << scene << ": " << status;
        std::ifstream in(err);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        ASSERT_EQ(lines.size(), 1u) << join(lines);
        EXPECT_EQ(lines[0].rfind("swarm: SWARM_TEST_SCENE: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(says), std::string::npos) << lines[0];
    }
}

// Grown twice, drawn twice: the same scene, and the program holds its picture still, so that
// two programs' pictures taken at any moment compare.
TEST(SavedScene, TheNativeProgramsPictureIsTheSameAtEveryRun) {
    TemporaryFolder first, second;
    const Drawn a = drawScene(first.path), b = drawScene(second.path);
    ASSERT_FALSE(a.scenes.empty());
    ASSERT_FALSE(b.scenes.empty());
    EXPECT_EQ(std::memcmp(a.scenes.front().bodies.data(), b.scenes.front().bodies.data(),
                          a.scenes.front().bodies.size() * sizeof(swarm::SceneBody)),
              0);
    const PictureComparison c = comparePictures(a.picture, b.picture, swarmPictureRules(1.0));
    EXPECT_TRUE(c.passed) << c.report;
}

} // namespace
