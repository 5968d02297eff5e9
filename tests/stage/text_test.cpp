// Bitmap text: the embedded glyphs, the layout of the cells, and drawn text read back pixel
// by pixel from a hidden window.
#include "gl_fixture.h"
#include "stage/graphics.h"
#include "stage/text.h"

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace stage;
using namespace gltest;

bool lit(unsigned char c, int column, int row) {
    return (getBitmapGlyph(c)[row] & (0x80 >> column)) != 0;
}

// --- The glyphs -----------------------------------------------------------------------------

TEST(BitmapGlyphs, ExistForPrintableAsciiOnly) {
    for (int c = 0; c < 256; ++c) {
        const bool printable = c >= 32 && c <= 126;
        EXPECT_EQ(getBitmapGlyph(static_cast<unsigned char>(c)) != nullptr, printable) << c;
    }
}

TEST(BitmapGlyphs, AreTheConsoleFontsRowsFromTheTop) {
    using Rows = std::array<std::uint8_t, 14>;
    const struct {
        char c;
        Rows rows;
    } known[] = {
        {'A', {0, 0, 0x18, 0x24, 0x42, 0x42, 0x42, 0x7e, 0x42, 0x42, 0x42, 0x42, 0, 0}},
        {'g', {0, 0, 0, 0, 0, 0x3a, 0x44, 0x44, 0x44, 0x38, 0x20, 0x5c, 0x42, 0x3c}},
        {'_', {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7e}},
        {' ', {}},
    };
    for (const auto& k : known) {
        const std::uint8_t* glyph = getBitmapGlyph(static_cast<unsigned char>(k.c));
        ASSERT_NE(glyph, nullptr) << k.c;
        for (int row = 0; row < 14; ++row) {
            EXPECT_EQ(glyph[row], k.rows[row]) << "'" << k.c << "' row " << row;
        }
    }
    // Every printable character looks different, so cells can be read back as text.
    std::set<std::vector<std::uint8_t>> shapes;
    for (unsigned char c = 32; c <= 126; ++c) {
        shapes.insert(std::vector<std::uint8_t>(getBitmapGlyph(c), getBitmapGlyph(c) + 14));
    }
    EXPECT_EQ(shapes.size(), 95u);
}

// --- Layout ---------------------------------------------------------------------------------

struct Cell {
    char c;
    int left;
    int top;
};

/// Cells of consecutive characters on one line from `left`, then those of `after`.
std::vector<Cell> row(const std::string& chars, int left, int top, std::vector<Cell> after) {
    std::vector<Cell> cells;
    for (char c : chars) {
        cells.push_back({c, left, top});
        left += 8;
    }
    cells.insert(cells.end(), after.begin(), after.end());
    return cells;
}

struct LayoutCase {
    const char* name;
    std::string text;
    float x, y;
    std::vector<Cell> cells;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PlacesCellsByTheMetrics) {
    const LayoutCase& c = GetParam();
    const auto placed = layoutBitmapString(c.text, c.x, c.y);
    ASSERT_EQ(placed.size(), c.cells.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].character, static_cast<unsigned char>(c.cells[i].c)) << "cell " << i;
        EXPECT_EQ(placed[i].left, c.cells[i].left) << "cell " << i;
        EXPECT_EQ(placed[i].top, c.cells[i].top) << "cell " << i;
    }
}

// The baseline is y; a cell starts 11 rows above it. Line n's baseline is y + 13.6 n, to
// the nearest pixel.
INSTANTIATE_TEST_SUITE_P(
    , Layout,
    ::testing::Values(
        LayoutCase{"one", "A", 30, 30, {{'A', 30, 19}}},
        LayoutCase{"advance", "AB", 30, 30, {{'A', 30, 19}, {'B', 38, 19}}},
        LayoutCase{"spaceTakesACell", " A", 30, 30, {{' ', 30, 19}, {'A', 38, 19}}},
        LayoutCase{"newline", "AB\nC", 30, 30, {{'A', 30, 19}, {'B', 38, 19}, {'C', 30, 33}}},
        LayoutCase{"emptyLines", "\n\nA", 30, 30, {{'A', 30, 46}}}, // 57.2 -> 57
        LayoutCase{"tabFromStart", "\tA", 30, 30, {{'A', 94, 19}}},
        LayoutCase{"tabFromSeven", "abcdefg\tA", 0, 11, row("abcdefg", 0, 0, {{'A', 64, 0}})},
        LayoutCase{"tabFromEight", "abcdefgh\tA", 0, 11, row("abcdefgh", 0, 0, {{'A', 128, 0}})},
        LayoutCase{"tabAfterNewline", "abc\n\tA", 0, 11, row("abc", 0, 0, {{'A', 64, 14}})},
        LayoutCase{"controlsSkipped", "\x01\x1b\rA", 30, 30, {{'A', 30, 19}}},
        LayoutCase{"highBytesSkipped",
                   "\xc3\xa9"
                   "A\xff",
                   30,
                   30,
                   {{'A', 30, 19}}},
        LayoutCase{"deleteHasNoGlyphButACell",
                   "\x7f"
                   "A",
                   30,
                   30,
                   {{'A', 38, 19}}},
        LayoutCase{"fractionalStart", "A\nB", 10.4f, 20.6f, {{'A', 10, 10}, {'B', 10, 23}}},
        LayoutCase{"empty", "", 30, 30, {}},
        // Beyond any window, where an int could not hold the pixel, the cells stay at 2^30.
        LayoutCase{"farBeyondAnyWindow",
                   "AB",
                   3e9f,
                   -3e9f,
                   {{'A', 1 << 30, -(1 << 30) - 11}, {'B', 1 << 30, -(1 << 30) - 11}}},
        LayoutCase{"notANumber", "A", NAN, 30, {{'A', -(1 << 30), 19}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutLines, AreThirteenOrFourteenPixelsApart) {
    std::string text;
    for (int i = 0; i < 20; ++i) {
        text += "A\n";
    }
    const auto cells = layoutBitmapString(text, 30, 30);
    ASSERT_EQ(cells.size(), 20u);
    std::set<int> steps;
    for (std::size_t i = 1; i < cells.size(); ++i) {
        steps.insert(cells[i].top - cells[i - 1].top);
    }
    EXPECT_EQ(steps, (std::set<int>{13, 14}));
    EXPECT_EQ(cells[5].top - cells[0].top, 68);   // 5 x 13.6
    EXPECT_EQ(cells[10].top - cells[0].top, 136); // no drift
    EXPECT_EQ(cells[19].top, 30 + 258 - 11);      // 19 x 13.6 = 258.4
}

// --- Drawn text -----------------------------------------------------------------------------

struct DrawnCase {
    const char* name;
    int samples;
    std::function<void()> transform;
    Vec3f at; // where drawBitmapString is given the text
    Color color;
    Rgb litPixel; // lit pixels over white
    // Where the first cell's pen lands in the window.
    int penX, penY;
};

void PrintTo(const DrawnCase& c, std::ostream* out) {
    *out << c.name;
}

class DrawnText : public GlTest, public ::testing::WithParamInterface<DrawnCase> {
protected:
    void SetUp() override {
        resetStyle();
        open(hiddenWindow(GetParam().samples));
    }
};

TEST_P(DrawnText, MatchesTheGlyphsPixelForPixel) {
    const DrawnCase& c = GetParam();
    const std::string text = "Ag\n_A";
    c.transform();
    setColor(c.color);
    drawBitmapString(text, c.at.x, c.at.y);
    const Image image = readBack();

    // The cells, placed by hand from the metrics.
    const Cell cells[] = {{'A', c.penX, c.penY - 11},
                          {'g', c.penX + 8, c.penY - 11},
                          {'_', c.penX, c.penY + 14 - 11},
                          {'A', c.penX + 8, c.penY + 14 - 11}};
    const auto cellAt = [&](int x, int y) -> const Cell* {
        for (const Cell& cell : cells) {
            if (x >= cell.left && x < cell.left + 8 && y >= cell.top && y < cell.top + 14) {
                return &cell;
            }
        }
        return nullptr;
    };
    int mismatches = 0;
    for (int y = c.penY - 14; y < c.penY + 20; ++y) {
        for (int x = c.penX - 3; x < c.penX + 19; ++x) {
            const Cell* cell = cellAt(x, y);
            const bool on =
                cell && lit(static_cast<unsigned char>(cell->c), x - cell->left, y - cell->top);
            const Rgb expected = on ? c.litPixel : white;
            if (!near(image.at(x, y), expected) && ++mismatches <= 5) {
                ADD_FAILURE() << pixelNear(image, x, y, expected).message();
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(getStyle().blending, false) << "text changed the style";
}

INSTANTIATE_TEST_SUITE_P(
    , DrawnText,
    ::testing::Values(
        DrawnCase{"plain", 0, [] {}, {40, 50}, Color::fromHex(0x444342), {68, 67, 66}, 40, 50},
        DrawnCase{"multisampled", 4, [] {}, {40, 50}, Color(255, 0, 0), red, 40, 50},
        DrawnCase{"translatedAndRotated",
                  0,
                  [] {
                      translate(100, 60);
                      rotate(90);
                  },
                  {20, 0},
                  Color(255, 0, 0),
                  red,
                  100,
                  80},
        DrawnCase{"scaled", 0, [] { scale(3, 3); }, {20, 20}, Color(255, 0, 0), red, 60, 60},
        DrawnCase{
            "translucent", 0, [] {}, {40, 50}, Color(255, 0, 0, 128), {255, 127, 127}, 40, 50}),
    [](const auto& info) { return std::string(info.param.name); });

using TextOver = GlTest;

TEST_F(TextOver, ShapesShowThroughTheEmptyPixels) {
    setColor(0, 0, 255);
    quad(30, 30, 40, 30).draw();
    setColor(255, 0, 0);
    drawBitmapString("A", 40, 50);
    const Image image = readBack();
    // 'A' row 7 (y = 39 + 7) is lit from column 1 to 6; columns 0 and 7 are empty.
    EXPECT_TRUE(pixelNear(image, 41, 46, red));
    EXPECT_TRUE(pixelNear(image, 40, 46, blue));
    EXPECT_TRUE(pixelNear(image, 47, 46, blue));
    EXPECT_TRUE(pixelNear(image, 44, 40, blue)); // row 1 is empty
}

TEST_F(TextOver, LeavesTheViewAndBlendingToTheStyle) {
    setColor(255, 0, 0);
    drawBitmapString("A", 40, 50);
    // Blending is off in the style: the alpha must not blend this disc. It is lifted half-way
    // to the eye, so in the perspective screen view its offset from the centre doubles; in
    // text's flat pixel view it would not.
    setColor(0, 0, 255, 100);
    const float w = float(getWidth()), h = float(getHeight());
    const float eye = h / 2 * std::sqrt(3.0f); // 60 degrees of view
    drawCircle(Vec3f{w / 2 + 50, h / 2, eye / 2}, 5);
    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, int(w / 2) + 100, int(h / 2), blue));
    EXPECT_TRUE(pixelNear(image, int(w / 2) + 50, int(h / 2), white));
    EXPECT_TRUE(pixelNear(image, 41, 46, red));
}

} // namespace
