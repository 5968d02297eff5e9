// The built-in bitmap font's glyphs, generated at build time from a console font
// (stage/cmake/psf_to_cpp.cmake). Internal to stage.
#pragma once

#include <cstdint>

namespace stage::detail {

constexpr int bitmapFontFirst = 32; // the code point of the first entry
constexpr int bitmapFontCount = 96; // code points 32 to 127
constexpr int bitmapFontRows = 14;

/// Rows from the top, leftmost pixel in the highest bit.
extern const std::uint8_t bitmapFontGlyphs[bitmapFontCount][bitmapFontRows];
/// Whether the font has a glyph for the code point bitmapFontFirst + index.
extern const bool bitmapFontPresent[bitmapFontCount];

} // namespace stage::detail
