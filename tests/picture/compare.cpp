/*
 * Judges a second picture of a scene against a reference pixel by pixel, and turns pictures into
 * PNG files and back. The comparison sorts each pixel into exempt, identical, on an edge or off
 * one, marks the differing ones on a pale copy of the reference, and derives the verdict and the
 * report from those counts. The rules must be built first, since they say which boxes are text and
 * which are exempt. Pixels are held as three bytes each, red first, row by row, and the reader,
 * the marker and the writer all rely on that order.
 */
#include "compare.h"

#include "stage/text.h"
#include "x_session.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace {

std::string hexColor(int hex) {
    char text[16];
    std::snprintf(text, sizeof text, "%06x", hex);
    return text;
}

// Whether the reference holds another colour than (x, y)'s within one pixel of it.
bool onEdge(const Picture& reference, int x, int y) {
    // Only the reference decides what an edge is, so a stray mark in the other picture cannot
    // excuse itself. With a square over x 10 to 19, the background pixel (9, 15) is on an edge
    // because (10, 15) differs. Neighbours outside the picture are skipped, so its border alone
    // makes no edge.
    const int here = reference.hexAt(x, y);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < reference.width && ny < reference.height &&
                reference.hexAt(nx, ny) != here) {
                return true;
            }
        }
    }
    return false;
}

// The reference, its colours halfway to white, so that the marks stand out over the shapes.
Picture faded(const Picture& reference) {
    Picture out = reference;
    for (std::uint8_t& channel : out.rgb) {
        // Maps 0 to 128 and 255 to 255. No faded channel falls below 128, while each mark colour
        // has a channel at 0, so a mark cannot be mistaken for the reference.
        channel = static_cast<std::uint8_t>(128 + channel / 2);
    }
    return out;
}

} // namespace

void setPixel(Picture& picture, int x, int y, int hex) {
    // There is no range check: x and y must lie inside the picture.
    const std::size_t i = (static_cast<std::size_t>(y) * picture.width + x) * 3;
    picture.rgb[i] = static_cast<std::uint8_t>(hex >> 16);
    picture.rgb[i + 1] = static_cast<std::uint8_t>(hex >> 8);
    picture.rgb[i + 2] = static_cast<std::uint8_t>(hex);
}

PictureRules swarmPictureRules(double leastIdentical) {
    // The overlay as the sketch writes it, its longest line first among them; the frame rate's
    // digits take at most eight cells.
    const std::string lines = "Press [c] for circles\nPress [b] for blocks\nTotal Bodies: 200\n"
                              "Total Joints: 0\n\nFPS: 60.0";
    const std::vector<stage::GlyphPlacement> cells = stage::layoutBitmapString(lines, 30, 30);
    PictureRules rules;
    rules.leastIdentical = leastIdentical;
    // The box starts empty at the first cell's corner; the loop below moves only its right and
    // bottom, so no cell may lie left of or above the first.
    rules.text = {cells.front().left, cells.front().top, cells.front().left, cells.front().top};
    for (const stage::GlyphPlacement& cell : cells) {
        rules.text.right = std::max(rules.text.right, cell.left + stage::bitmapCellWidth);
        rules.text.bottom = std::max(rules.text.bottom, cell.top + stage::bitmapCellHeight);
    }
    // Searched from the end, so the 'F' found is the one in the last line; the text must keep one,
    // as the result is used unchecked.
    const auto frameRate =
        std::find_if(cells.rbegin(), cells.rend(),
                     [](const stage::GlyphPlacement& g) { return g.character == 'F'; });
    const int digits = frameRate->left + 5 * stage::bitmapCellWidth; // after "FPS: "
    rules.textExempt = {digits, frameRate->top, digits + 8 * stage::bitmapCellWidth,
                        frameRate->top + stage::bitmapCellHeight};
    // "60.0" fills four cells of the eight exempted, so the text box is widened where needed to
    // contain the whole exempt box.
    rules.text.right = std::max(rules.text.right, rules.textExempt.right);
    return rules;
}

PictureComparison comparePictures(const Picture& reference, const Picture& other,
                                  const PictureRules& rules) {
    PictureComparison c;
    std::ostringstream report;
    c.sameSize = reference.width == other.width && reference.height == other.height &&
                 reference.width > 0 && reference.height > 0;
    // Two empty pictures land here too. The verdict keeps its initial false and no difference
    // picture is made.
    if (!c.sameSize) {
        report << "the pictures differ in size: " << reference.width << " x " << reference.height
               << " against " << other.width << " x " << other.height << "\n";
        c.report = report.str();
        return c;
    }
    c.pixels = static_cast<long>(reference.width) * reference.height;
    c.difference = faded(reference);
    std::map<std::pair<int, int>, long> pairs; // (reference's colour, other's): pixels
    // Starts inside out so that the first differing pixel sets all four sides: (10, 10) gives 10,
    // 10, 11, 11.
    PixelBox spread{reference.width, reference.height, 0, 0};
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            const int want = reference.hexAt(x, y), got = other.hexAt(x, y);
            // Tested before the colours, so an exempt pixel never counts as identical, even when
            // it is. Identical, exempt, on-edge and off-edge counts therefore add up to all the
            // pixels; the text count overlaps the two edge counts.
            if (rules.textExempt.holds(x, y)) {
                ++c.exempt;
                continue;
            }
            if (want == got) {
                ++c.identical;
                continue;
            }
            ++pairs[{want, got}];
            spread = {std::min(spread.left, x), std::min(spread.top, y),
                      std::max(spread.right, x + 1), std::max(spread.bottom, y + 1)};
            const bool edge = onEdge(reference, x, y);
            const bool text = rules.text.holds(x, y);
            c.onEdges += edge ? 1 : 0;
            c.offEdges += edge ? 0 : 1;
            c.inText += text ? 1 : 0;
            setPixel(c.difference, x, y, text ? 0xff00ff : edge ? 0xff0000 : 0x0000ff);
        }
    }
    // Exempt pixels leave the divisor too: of 1,200 pixels with 60 exempt, two differing give 1138
    // / 1140, about 0.9982, which meets a bound of 0.99 but not 0.999.
    c.share = static_cast<double>(c.identical) / static_cast<double>(c.pixels - c.exempt);
    c.passed = c.offEdges == 0 && c.inText == 0 && c.share >= rules.leastIdentical;

    char line[256];
    std::snprintf(line, sizeof line,
                  "%.3f %% of the %d x %d pixels identical (%ld differ, the frame rate's %ld "
                  "left out; at least %.1f %% must be identical)\n",
                  100.0 * c.share, reference.width, reference.height,
                  c.pixels - c.exempt - c.identical, c.exempt, 100.0 * rules.leastIdentical);
    report << line;
    if (c.identical + c.exempt < c.pixels) {
        report << "  on an edge (another colour beside them in the reference): " << c.onEdges
               << "; where the reference is of one colour all round: " << c.offEdges
               << "; in the overlay's text (its frame rate apart): " << c.inText << "\n";
        report << "  all within x " << spread.left << " to " << spread.right - 1 << ", y "
               << spread.top << " to " << spread.bottom - 1 << "\n";
        std::vector<std::pair<long, std::pair<int, int>>> commonest;
        for (const auto& [colours, n] : pairs) {
            commonest.push_back({n, colours});
        }
        // Sorting through reverse iterators puts the largest count first; ties fall back on the
        // colours, so the report's order is repeatable.
        std::sort(commonest.rbegin(), commonest.rend());
        report << "  commonest (reference -> other: pixels):";
        for (std::size_t i = 0; i < commonest.size() && i < 6; ++i) {
            report << " " << hexColor(commonest[i].second.first) << " -> "
                   << hexColor(commonest[i].second.second) << ": " << commonest[i].first << ";";
        }
        report << " " << commonest.size() << " pairs in all\n";
    }
    if (c.offEdges > 0) {
        report << "FAILED: pixels differ off every edge\n";
    }
    if (c.inText > 0) {
        report << "FAILED: the overlay's text differs\n";
    }
    if (c.share < rules.leastIdentical) {
        report << "FAILED: fewer pixels identical than the bound\n";
    }
    c.report = report.str();
    return c;
}

Picture readPicture(const std::string& path) {
    const IconPicture image = readPng(path);
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    for (const std::uint32_t argb : image.argb) {
        picture.rgb.push_back(static_cast<std::uint8_t>(argb >> 16));
        picture.rgb.push_back(static_cast<std::uint8_t>(argb >> 8));
        picture.rgb.push_back(static_cast<std::uint8_t>(argb));
    }
    return picture;
}

namespace {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction yields all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void putChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because a PNG chunk's checksum covers its type and data
    // but not its length.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian(out, crc32(out.data() + start, out.size() - start));
}

} // namespace

// A PNG of 8-bit RGB rows, each unfiltered, in a zlib stream of stored (uncompressed) blocks:
// larger than a packed one, and needing nothing but this.
bool writePicture(const Picture& picture, const std::string& path) {
    std::vector<std::uint8_t> rows;
    // Bytes of one row in the picture; in the stream each row is one longer for its filter byte,
    // so 1280 pixels take 3840 and 3841.
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y) {
        rows.push_back(0); // no filter
        rows.insert(rows.end(), picture.rgb.begin() + static_cast<long>(y * stride),
                    picture.rgb.begin() + static_cast<long>((y + 1) * stride));
    }
    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    std::uint32_t a = 1, b = 0; // Adler-32
    // A stored block holds at most 65535 bytes: 1280 x 720 gives 2,765,520 bytes, hence 42 full
    // blocks and one of 13,050. The test for 0 lets an empty picture in once, to write the final
    // block a stream must have.
    for (std::size_t at = 0; at < rows.size() || at == 0;) {
        const std::size_t n = std::min<std::size_t>(65535, rows.size() - at);
        // Block header: the last-block flag, then the length and its complement, low byte first,
        // unlike PNG's own numbers. 13,050 is written FA 32 05 CD.
        zlib.push_back(at + n == rows.size() ? 1 : 0);
        zlib.push_back(static_cast<std::uint8_t>(n));
        zlib.push_back(static_cast<std::uint8_t>(n >> 8));
        zlib.push_back(static_cast<std::uint8_t>(~n));
        zlib.push_back(static_cast<std::uint8_t>(~n >> 8));
        for (std::size_t i = at; i < at + n; ++i) {
            // The sum runs over the uncompressed rows, filter bytes included, but not the block
            // headers.
            a = (a + rows[i]) % 65521;
            b = (b + a) % 65521;
        }
        zlib.insert(zlib.end(), rows.begin() + static_cast<long>(at),
                    rows.begin() + static_cast<long>(at + n));
        at += n;
        if (n == 0) {
            break;
        }
    }
    putBigEndian(zlib, (b << 16) | a);

    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(picture.width));
    putBigEndian(header, static_cast<std::uint32_t>(picture.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", {});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // The result is kept so that the file is closed even after a short write; closing can fail as
    // well, when buffered bytes cannot be flushed. A false return may leave a partial file behind.
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}
