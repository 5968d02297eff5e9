#include "picture.h"

#include "stage/text.h"

#include <algorithm>
#include <array>
#include <cmath>

int Picture::hexAt(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
}

Picture Picture::crop(int x, int y, int w, int h) const {
    Picture out;
    x = std::clamp(x, 0, width);
    y = std::clamp(y, 0, height);
    out.width = std::clamp(w, 0, width - x);
    out.height = std::clamp(h, 0, height - y);
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    for (int row = 0; row < out.height; ++row) {
        const auto from = rgb.begin() + (static_cast<std::ptrdiff_t>(y + row) * width + x) * 3;
        std::copy(from, from + out.width * 3,
                  out.rgb.begin() + static_cast<std::ptrdiff_t>(row) * out.width * 3);
    }
    return out;
}

int Picture::countColor(int hex, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
            n += hexAt(x, y) == hex;
        }
    }
    return n;
}

int Picture::countColor(int hex) const {
    return countColor(hex, 0, 0, width, height);
}

namespace {

// Bits of one cell, row by row from the top, the leftmost pixel in the highest bit: the
// font's own layout of a glyph.
std::array<std::uint8_t, stage::bitmapCellHeight> cellBits(const Picture& picture, int left,
                                                           int top, int hex) {
    std::array<std::uint8_t, stage::bitmapCellHeight> bits{};
    for (int row = 0; row < stage::bitmapCellHeight; ++row) {
        for (int col = 0; col < stage::bitmapCellWidth; ++col) {
            const int x = left + col;
            const int y = top + row;
            if (x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
                picture.hexAt(x, y) == hex) {
                bits[row] |= static_cast<std::uint8_t>(0x80 >> col);
            }
        }
    }
    return bits;
}

using Bits = std::array<std::uint8_t, stage::bitmapCellHeight>;

const Bits blank{};

Bits glyphBits(unsigned char c) {
    Bits bits{};
    if (const std::uint8_t* glyph = stage::getBitmapGlyph(c)) {
        std::copy(glyph, glyph + stage::bitmapCellHeight, bits.begin());
    }
    return bits;
}

// Lines are 13 or 14 pixels apart while cells are 14 tall, so a line's top row may be the
// row below the line above it. In a shared row the picture holds both lines' pixels: that
// row must be exactly the candidate's row together with the line above (already read), and
// where the line below is still unread, must at least hold the candidate's pixels.
bool fits(const Bits& seen, const Bits& candidate, const Bits& above, int aboveOffset,
          int belowRow) {
    for (int row = 0; row < stage::bitmapCellHeight; ++row) {
        std::uint8_t want = candidate[row];
        const int aboveRow = row + aboveOffset;
        if (aboveRow < stage::bitmapCellHeight) {
            want |= above[aboveRow];
        }
        if (row >= belowRow ? (seen[row] & want) != want : seen[row] != want) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::string> readBitmapText(const Picture& picture, float x, float y, int lines,
                                        int hex) {
    // The layout of a one-character column gives each line's cell top as the font places it.
    std::string column;
    for (int i = 0; i < lines; ++i) {
        column += i ? "\nX" : "X";
    }
    const std::vector<stage::GlyphPlacement> cells = stage::layoutBitmapString(column, x, y);

    std::vector<std::string> text;
    std::vector<Bits> above; // the glyphs read on the line above, by column
    int aboveTop = -1000;
    for (std::size_t line = 0; line < cells.size(); ++line) {
        const int top = cells[line].top;
        const int aboveOffset = top - aboveTop;
        const int belowRow =
            line + 1 < cells.size() ? cells[line + 1].top - top : stage::bitmapCellHeight;
        std::string read;
        std::vector<Bits> here;
        for (int left = cells[line].left, col = 0; left + stage::bitmapCellWidth <= picture.width;
             left += stage::bitmapCellWidth, ++col) {
            const Bits seen = cellBits(picture, left, top, hex);
            const Bits& over = col < static_cast<int>(above.size()) ? above[col] : blank;
            char found = '?';
            for (int c = 32; c < 127 && found == '?'; ++c) {
                const Bits candidate = glyphBits(static_cast<unsigned char>(c));
                if ((c == ' ' || candidate != blank) &&
                    fits(seen, candidate, over, aboveOffset, belowRow)) {
                    found = static_cast<char>(c);
                }
            }
            read += found;
            here.push_back(found == '?' ? seen : glyphBits(static_cast<unsigned char>(found)));
        }
        read.erase(read.find_last_not_of(' ') + 1);
        text.push_back(read);
        above = std::move(here);
        aboveTop = top;
    }
    return text;
}

std::vector<float> distancesFrom(const Picture& picture, const std::vector<int>& colors, float px,
                                 float py) {
    std::vector<float> out;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int hex = picture.hexAt(x, y);
            if (std::find(colors.begin(), colors.end(), hex) != colors.end()) {
                out.push_back(std::hypot(static_cast<float>(x) - px, static_cast<float>(y) - py));
            }
        }
    }
    return out;
}

float median(std::vector<float> values) {
    if (values.empty()) {
        return 0.0f;
    }
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}
