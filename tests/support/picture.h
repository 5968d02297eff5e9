// Pictures of the window as the tests see them (read back from GL or captured from the X
// server), and what the tests read from them: the overlay's text, matched cell by cell
// against the font, and where the bodies' colours lie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; ///< rows from the top, three bytes a pixel

    /// 0xRRGGBB at (x, y), pixels from the top-left corner.
    int hexAt(int x, int y) const;
    Picture crop(int x, int y, int w, int h) const;
    /// Pixels of exactly this colour inside [x0, x1) x [y0, y1), clipped to the picture.
    int countColor(int hex, int x0, int y0, int x1, int y1) const;
    int countColor(int hex) const;
};

/// The lines of bitmap text drawn in `hex` with the pen starting at (x, y), as the font's
/// layout places them: every 8 x 14 cell must equal a glyph exactly, pixel for pixel (a pixel
/// is set when it has exactly the colour `hex`). A cell that matches no glyph reads '?';
/// trailing blanks are dropped.
std::vector<std::string> readBitmapText(const Picture& picture, float x, float y, int lines,
                                        int hex);

/// The distances from (px, py) of every pixel whose colour is one of `colors`.
std::vector<float> distancesFrom(const Picture& picture, const std::vector<int>& colors, float px,
                                 float py);
/// The median of the values (0 for none).
float median(std::vector<float> values);
