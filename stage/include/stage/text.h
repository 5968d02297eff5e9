// Bitmap text in the built-in 8 x 14 font, always drawn at pixel size.
//
// Metrics: each character fills an 8 x 14 cell and moves the pen 8 pixels right; the cell
// reaches from 11 pixels above the pen's line to 3 below it, so y is the baseline of the
// first line. A newline moves the line down 13.6 pixels and back to x; cells land on whole
// pixels. A tab moves to the next multiple of 8 columns. Other codes below 32 and bytes from
// 128 up draw nothing. The text is drawn in the current colour, blended by alpha.
#pragma once

#include "stage/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stage {

constexpr int bitmapCellWidth = 8;
constexpr int bitmapCellHeight = 14;
constexpr int bitmapAscent = 11;
constexpr float bitmapLineHeight = 13.6f;

/// The glyph of a printable character (32 to 126, plus 127 where the font has one): 14 rows
/// from the top, one byte each, the leftmost pixel in the highest bit. Null for characters
/// that draw nothing.
const std::uint8_t* getBitmapGlyph(unsigned char c);

/// Where a string's cells go: the top-left pixel of each drawn character's cell, relative to
/// the pen's start (x, y) given in whole pixels of the window. Beyond 2^30 pixels either way,
/// where no window reaches, a cell stays at 2^30 (-2^30 for NaN).
struct GlyphPlacement {
    unsigned char character;
    int left;
    int top;
};
std::vector<GlyphPlacement> layoutBitmapString(const std::string& text, float x, float y);

/// Draws at (x, y, 0) of the current drawing coordinates, projected to the window.
void drawBitmapString(const std::string& text, float x, float y);
void drawBitmapString(const std::string& text, const Vec3f& position);

} // namespace stage
