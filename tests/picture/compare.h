// Two pictures of the same scene held against each other pixel by pixel, as the tests that
// draw one saved scene in each build of the program do (picture_test.cpp, the Windows tests
// and tests/web/picture.test.mjs through swarm_picture_compare): where rasterisers may
// differ, at a shape's edge, a pixel may differ; nowhere else, and never in the overlay's
// text but for the frame rate's digits.
#pragma once

#include "picture.h"

#include <string>

/// A box of pixels, [left, right) x [top, bottom).
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct PictureRules {
    /// The least share of pixels that must be identical.
    double leastIdentical = 0.995;
    /// Identical throughout, edges or not ...
    PixelBox text;
    /// ... but for this box inside it, which is not compared at all.
    PixelBox textExempt;
};

/// The rules for the swarm's picture: the overlay's six lines at (30, 30) must be identical but
/// for the digits after "FPS: " (the frame rate, which differs from frame to frame).
PictureRules swarmPictureRules(double leastIdentical = 0.995);

struct PictureComparison {
    bool sameSize = false;
    long pixels = 0;
    long identical = 0;
    long onEdges =
        0; ///< differing pixels whose 3 x 3 neighbourhood in the reference holds another colour
    long offEdges = 0; ///< differing pixels where the reference is of one colour all round
    long inText = 0;   ///< differing pixels in the overlay's text, outside the frame rate
    long exempt = 0;   ///< pixels of the frame rate, not compared
    double share = 0;  ///< identical pixels over those compared
    bool passed = false;
    /// The share, where the differing pixels lie (on edges or off them, in the text, their box,
    /// the commonest pairs of colours) and what failed, in lines.
    std::string report;
    /// The reference faded, with the differing pixels marked: on an edge red, off every edge
    /// blue, in the text magenta.
    Picture difference;
};

PictureComparison comparePictures(const Picture& reference, const Picture& other,
                                  const PictureRules& rules);

/// Gives pixel (x, y) the colour 0xRRGGBB.
void setPixel(Picture& picture, int x, int y, int hex);

/// A PNG file's pixels, read with ImageMagick (alpha dropped); 0 x 0 when it cannot be read.
Picture readPicture(const std::string& path);
/// Writes the picture as a PNG with ImageMagick; false when it could not.
bool writePicture(const Picture& picture, const std::string& path);
