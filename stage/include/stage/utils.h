// Utilities: the random source, number formatting, angle conversion and the clock.
#pragma once

#include <cstdint>
#include <locale>
#include <sstream>
#include <string>

namespace stage {

/// The ratio of a circle's circumference to its diameter, the one definition in the tree.
constexpr double pi = 3.14159265358979323846;

/// Seeds the C library's rand() from the time of day (seconds XOR microseconds) XOR the
/// process id. The platform calls it once at start.
void seedRandom();
/// Seeds rand() with a fixed value, for repeatable runs.
void seedRandom(unsigned int seed);

/// A float in [min, max) from the next rand(): with lo the smaller and hi the larger
/// argument and n = rand(), the larger of lo and (lo + (hi - lo) * n * 2^-31) * (1 - 2^-23),
/// all in single precision. The last factor keeps the result below hi only when hi is
/// positive; for hi <= 0 the largest n may give hi itself or a little above.
float random(float min, float max);
/// random(0, max).
float random(float max);
/// The formula of random(min, max) applied to a given rand() value n (0 to 2^31 - 1).
float randomFromValue(float min, float max, int n);

/// Decimal text of a value as a stream writes it ("42", "-7").
template <class T> std::string toString(const T& value) {
    std::ostringstream out;
    out.imbue(std::locale::classic()); // no digit grouping, whatever the global locale
    out << value;
    return out.str();
}
/// Fixed-point text with `precision` digits after the point, rounded to nearest
/// (9.96 with 1 gives "10.0").
std::string toString(float value, int precision);
std::string toString(double value, int precision);

/// Radians to degrees and back, computed in double precision.
float radToDeg(float radians);
float degToRad(float degrees);

/// Seconds since the platform started, from a monotonic clock.
double getElapsedTime();

} // namespace stage
