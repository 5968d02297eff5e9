// random_values COUNT [MIN MAX]: COUNT values of stage::random(MIN, MAX) (default 0 and 1),
// one a line, after stage seeds the C library's generator as the program does. Built for
// Windows, whose rand() gives 15 bits: tests/windows reads the spread of what it prints.
#include "stage/utils.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: random_values COUNT [MIN MAX]\n");
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    const float min = argc == 4 ? std::strtof(argv[2], nullptr) : 0.0f;
    const float max = argc == 4 ? std::strtof(argv[3], nullptr) : 1.0f;
    stage::seedRandom();
    for (long i = 0; i < count; ++i) {
        std::printf("%.9g\n", static_cast<double>(stage::random(min, max)));
    }
    return 0;
}
