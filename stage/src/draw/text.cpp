// Bitmap text: the layout of the 8 x 14 cells, and drawing them as textured quads from a
// glyph atlas (one GL_ALPHA texture per context) in the window's pixels.
#include "stage/text.h"

#include "core/context.h"
#include "draw/bitmap_font.h"
#include "render/renderer.h"
#include "stage/frame_rate.h"
#include "stage/graphics.h"

#include <cmath>

namespace stage {
namespace {

static_assert(detail::bitmapFontRows == bitmapCellHeight, "the font's cells are 14 rows");

constexpr int atlasColumns = 16; // 16 x 6 cells hold code points 32 to 127
constexpr int atlasSize = 128;   // a power of two, so cell edges are exact texture coordinates
constexpr int tabColumns = 8;

// No window reaches this far; it leaves a cell's own sums room within an int.
constexpr double farthestPixel = 1 << 30;

/// Rounds halves up, so that a cell lands on the same pixel whichever side of zero it is.
/// Farther out (NaN too, on the negative side) a cell stays at the farthest pixel.
int toPixel(double v) {
    const double rounded = std::floor(v + 0.5);
    if (!(rounded > -farthestPixel)) {
        return -static_cast<int>(farthestPixel);
    }
    return static_cast<int>(std::fmin(rounded, farthestPixel));
}

GLuint makeGlyphAtlas() {
    std::vector<unsigned char> alpha(atlasSize * atlasSize, 0);
    for (int i = 0; i < detail::bitmapFontCount; ++i) {
        if (!detail::bitmapFontPresent[i]) {
            continue;
        }
        const int left = (i % atlasColumns) * bitmapCellWidth;
        const int top = (i / atlasColumns) * bitmapCellHeight;
        for (int row = 0; row < bitmapCellHeight; ++row) {
            const std::uint8_t bits = detail::bitmapFontGlyphs[i][row];
            for (int col = 0; col < bitmapCellWidth; ++col) {
                if (bits & (0x80u >> col)) {
                    alpha[(top + row) * atlasSize + left + col] = 255;
                }
            }
        }
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    detail::setTexture(texture);
    // A view drawn onto fewer pixels than it has (a canvas shown small) would drop whole rows
    // of a glyph with the nearest texel; one drawn onto more keeps its edges sharp with it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, atlasSize, atlasSize, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 alpha.data());
    return texture;
}

/// Calls f(character, left, top) for each cell that a character with a glyph takes, in the
/// window's pixels with y down. Carries the metrics that text.h states.
template <class F> void forEachCell(const std::string& text, float x, float y, F&& f) {
    int line = 0;
    int column = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            ++line;
            column = 0;
            continue;
        }
        if (c == '\t') {
            column = (column / tabColumns + 1) * tabColumns;
            continue;
        }
        if (c < 32 || c >= 128) {
            continue;
        }
        // A character without a glyph (127 in this font) still takes its cell.
        if (getBitmapGlyph(c) != nullptr) {
            const int left = toPixel(double(x) + double(column) * bitmapCellWidth);
            const int baseline = toPixel(double(y) + double(line) * double(bitmapLineHeight));
            f(c, left, baseline - bitmapAscent);
        }
        ++column;
    }
}

bool isBlank(const std::uint8_t* glyph) {
    for (int row = 0; row < bitmapCellHeight; ++row) {
        if (glyph[row] != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

const std::uint8_t* getBitmapGlyph(unsigned char c) {
    const int index = c - detail::bitmapFontFirst;
    if (index < 0 || index >= detail::bitmapFontCount || !detail::bitmapFontPresent[index]) {
        return nullptr;
    }
    return detail::bitmapFontGlyphs[index];
}

std::vector<GlyphPlacement> layoutBitmapString(const std::string& text, float x, float y) {
    std::vector<GlyphPlacement> cells;
    forEachCell(text, x, y, [&](unsigned char c, int left, int top) {
        cells.push_back({c, left, top});
    });
    return cells;
}

void drawBitmapString(const std::string& text, float x, float y) {
    drawBitmapString(text, Vec3f{x, y, 0.0f});
}

void drawBitmapString(const std::string& text, const Vec3f& position) {
    if (text.empty() || !detail::rendererReady()) {
        return;
    }
    auto& atlas = detail::context().text;
    if (atlas.drawnFrame != getFrameNum()) {
        atlas.drawn.clear();
        atlas.drawnFrame = getFrameNum();
    }
    if (!atlas.drawn.empty()) {
        atlas.drawn += '\n';
    }
    atlas.drawn += text;
    float px = 0.0f;
    float py = 0.0f;
    if (!detail::projectToWindow(position, px, py)) {
        return;
    }

    const unsigned long long generation = detail::rendererContextGeneration();
    if (atlas.glyphTexture == 0 || atlas.glyphTextureGeneration != generation) {
        // An atlas of an earlier context went with it; its name means nothing here.
        atlas.glyphTexture = makeGlyphAtlas();
        atlas.glyphTextureGeneration = generation;
    }
    forEachCell(text, px, py, [&](unsigned char c, int left, int top) {
        const std::uint8_t* glyph = getBitmapGlyph(c);
        if (isBlank(glyph)) {
            return; // nothing to blend
        }
        const int index = c - detail::bitmapFontFirst;
        const float u0 = float((index % atlasColumns) * bitmapCellWidth) / atlasSize;
        const float v0 = float((index / atlasColumns) * bitmapCellHeight) / atlasSize;
        const float u1 = u0 + float(bitmapCellWidth) / atlasSize;
        const float v1 = v0 + float(bitmapCellHeight) / atlasSize;
        const float x0 = float(left);
        const float y0 = float(top);
        const float x1 = x0 + bitmapCellWidth;
        const float y1 = y0 + bitmapCellHeight;
        detail::StreamVertex* v = detail::appendTexturedQuad(atlas.glyphTexture, getStyle().color);
        const float corners[4][4] = {
            {x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
        for (int i = 0; i < 4; ++i) {
            v[i].x = corners[i][0];
            v[i].y = corners[i][1];
            v[i].p = corners[i][2];
            v[i].q = corners[i][3];
        }
    });
}

namespace detail {

void releaseGlyphAtlas() {
    TextState& atlas = context().text;
    if (atlas.glyphTexture != 0 && rendererReady() &&
        atlas.glyphTextureGeneration == rendererContextGeneration()) {
        forgetTexture(atlas.glyphTexture);
        glDeleteTextures(1, &atlas.glyphTexture);
    }
    atlas.glyphTexture = 0;
}

} // namespace detail

} // namespace stage
