/*
 * Seeds and draws pseudo-random floats, formats numbers as fixed-point text and converts angles.
 * Both seedRandom forms set the one generator inside the C library, so seeding restarts the
 * sequence for all users of rand() in the process. A draw takes a 31-bit integer from
 * nextRandom(), and randomFromValue() scales it into the range.
 */
#include "stage/utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sys/time.h>
#include <unistd.h>

namespace stage {

void seedRandom() {
    timeval now{};
    gettimeofday(&now, nullptr);
    const auto seed = static_cast<unsigned long>(now.tv_sec) ^
                      static_cast<unsigned long>(now.tv_usec) ^
                      static_cast<unsigned long>(getpid());
    std::srand(static_cast<unsigned int>(seed));
}

void seedRandom(unsigned int seed) {
    std::srand(seed);
}

float randomFromValue(float min, float max, int n) {
    const float lo = std::min(min, max);
    const float hi = std::max(min, max);
    constexpr float twoToMinus31 = 0x1p-31f;
    // Converting n to float rounds the largest values up to 2^31, which would make the fraction
    // exactly 1; for 0 to 10 that gives 10, and this factor brings it to about 9.999999.
    constexpr float belowOne = 1.0f - 0x1p-23f;
    const float value = (lo + (hi - lo) * static_cast<float>(n) * twoToMinus31) * belowOne;
    // The factor also pulls a positive lo slightly down: n = 0 in 5 to 10 would land just under 5
    // without this.
    return std::max(lo, value);
}

namespace {
// The next value of rand() over 0 to 2^31 - 1. Where the C library's rand() gives fewer bits
// (Windows' gives 15), three of its values make one, most significant first.
int nextRandom() {
    if constexpr (RAND_MAX >= 0x7fffffff) {
        return std::rand();
    } else {
        static_assert(RAND_MAX >= 0x7fff, "rand() gives at least 15 bits");
        const unsigned high = static_cast<unsigned>(std::rand()) & 0x7fffu;
        const unsigned middle = static_cast<unsigned>(std::rand()) & 0x7fffu;
        const unsigned low = static_cast<unsigned>(std::rand()) & 1u;
        // Bits 30 to 16, 15 to 1 and 0, so the sign bit stays clear.
        return static_cast<int>(high << 16 | middle << 1 | low);
    }
}
} // namespace

float random(float min, float max) {
    return randomFromValue(min, max, nextRandom());
}

float random(float max) {
    return random(0.0f, max);
}

namespace {
template <class T> std::string fixed(T value, int precision) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // A negative precision counts as 0, so 2.7 with -1 gives "3".
    out << std::fixed << std::setprecision(std::max(0, precision)) << value;
    return out.str();
}
} // namespace

std::string toString(float value, int precision) {
    return fixed(value, precision);
}

std::string toString(double value, int precision) {
    return fixed(value, precision);
}

float radToDeg(float radians) {
    return static_cast<float>(radians * (180.0 / pi));
}

float degToRad(float degrees) {
    return static_cast<float>(degrees * (pi / 180.0));
}

} // namespace stage
