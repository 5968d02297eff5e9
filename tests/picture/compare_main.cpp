// swarm_picture_compare REFERENCE OTHER DIFFERENCE [LEAST]: holds the picture OTHER of the
// swarm's scene against REFERENCE (compare.h), prints the report, and writes the difference
// picture to DIFFERENCE when they fail the rules (or always, with SWARM_KEEP_DIFFERENCE set).
// LEAST is the least share of identical pixels, 0.995 by default. Exit status 0 when they
// pass, 1 when not, 2 when a picture cannot be read.
#include "compare.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: swarm_picture_compare REFERENCE OTHER DIFFERENCE [LEAST]\n");
        return 2;
    }
    const Picture reference = readPicture(argv[1]);
    const Picture other = readPicture(argv[2]);
    if (reference.width == 0 || other.width == 0) {
        std::fprintf(stderr, "swarm_picture_compare: %s could not be read\n",
                     reference.width == 0 ? argv[1] : argv[2]);
        return 2;
    }
    const double least = argc == 5 ? std::atof(argv[4]) : 0.995;
    const PictureComparison c = comparePictures(reference, other, swarmPictureRules(least));
    std::printf("%s against %s: %s", argv[2], argv[1], c.report.c_str());
    if (c.sameSize && (!c.passed || std::getenv("SWARM_KEEP_DIFFERENCE") != nullptr)) {
        if (writePicture(c.difference, argv[3])) {
            std::printf("the difference picture: %s\n", argv[3]);
        }
    }
    return c.passed ? 0 : 1;
}
