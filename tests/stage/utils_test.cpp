// The random source, number formatting and angle conversion.
#include "stage/utils.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <locale>
#include <vector>

namespace {

using stage::randomFromValue;

// The limits go to randomFromValue in the order written, so min may be the larger one, as in the
// row 20, 10. The field n takes the place of a std::rand() result.
struct RandomCase {
    float min, max;
    int n;
    float expected; // worked out step by step in single precision
};

TEST(Random, FollowsTheFormulaForKnownRandValues) {
    const RandomCase cases[] = {
        {10, 20, 0, 10.0f},                // n = 0 gives lo itself
        {10, 20, INT_MAX, 0x1.3ffffep+4f}, // the largest n stays one step below hi
        {10, 20, 1 << 30, 0x1.dffffcp+3f}, // the midpoint, nudged down
        {20, 10, 1 << 30, 0x1.dffffcp+3f}, // the order of the arguments is irrelevant
        {4, 20, 123456789, 0x1.3ade66p+2f},
        {14, 20, 1804289383, 0x1.30a872p+4f},
        {0, 1, 846930886, 0x1.93d91ap-2f},
        {0.1f, 0.2f, 1681692777, 0x1.6d2dbep-3f},
        {-5, 5, 1 << 30, 0.0f},
    };
    for (const RandomCase& c : cases) {
        // The comparison is exact, with no tolerance: a change in the order or precision of the
        // arithmetic that moves even the last bit fails here.
        EXPECT_EQ(randomFromValue(c.min, c.max, c.n), c.expected)
            << c.min << ".." << c.max << " n=" << c.n;
    }
}

TEST(Random, DrawsTheNextRandValue) {
    stage::seedRandom(1234u);
    std::vector<int> values;
    for (int i = 0; i < 6; ++i) {
        values.push_back(std::rand());
    }
    // The same seed replays the sequence just recorded, so each draw below can be matched to its
    // raw value.
    stage::seedRandom(1234u);
    for (int i = 0; i < 3; ++i) {
        // Each call must use up exactly one raw value: at i = 1 this draw takes values[2] and the
        // next takes values[3].
        EXPECT_EQ(stage::random(10.0f, 20.0f), randomFromValue(10, 20, values[2 * i]));
        EXPECT_EQ(stage::random(5.0f), randomFromValue(0, 5, values[2 * i + 1]));
    }
}

TEST(Random, StaysInsideTheHalfOpenRangeEitherWayRound) {
    stage::seedRandom(7u);
    for (int i = 0; i < 20000; ++i) {
        const float forward = stage::random(14.0f, 20.0f);
        const float backward = stage::random(20.0f, 4.0f);
        // ASSERT stops at the first value out of range instead of reporting up to 20000 of them.
        ASSERT_GE(forward, 14.0f);
        ASSERT_LT(forward, 20.0f);
        ASSERT_GE(backward, 4.0f);
        ASSERT_LT(backward, 20.0f);
    }
}

struct FixedCase {
    double value;
    int precision;
    const char* text;
};

TEST(ToString, WritesFixedDecimalsRoundedToNearest) {
    // Rounding may carry into a new digit (9.96 gives 10.0), and a negative precision counts as
    // zero decimals, so 1.5 at -2 gives 2.
    const FixedCase cases[] = {
        {9.96, 1, "10.0"},     {9.94, 1, "9.9"},   {60.0, 1, "60.0"},           {0.0, 1, "0.0"},
        {59.95, 1, "60.0"},    {-2.26, 1, "-2.3"}, {1234567.0, 1, "1234567.0"}, {2.6, 0, "3"},
        {3.14159, 3, "3.142"}, {1.5, -2, "2"},
    };
    for (const FixedCase& c : cases) {
        EXPECT_EQ(stage::toString(static_cast<float>(c.value), c.precision), c.text)
            << "float " << c.value;
        EXPECT_EQ(stage::toString(c.value, c.precision), c.text) << "double " << c.value;
    }
}

// A locale that groups thousands, as some users' global locales do.
struct Grouping : std::numpunct<char> {
    // One character of value 3, not the digit: groups of three, repeated, so a stream using this
    // locale writes 1234567 as 1,234,567.
    std::string do_grouping() const override { return "\3"; }
    char do_thousands_sep() const override { return ','; }
    char do_decimal_point() const override { return ','; }
};

TEST(ToString, IgnoresTheGlobalLocale) {
    // The locale owns the new facet and deletes it with its last user.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new Grouping));
    // EXPECT rather than ASSERT, so that a failure still reaches the line restoring the global
    // locale.
    EXPECT_EQ(stage::toString(1234567), "1234567");
    EXPECT_EQ(stage::toString(-200), "-200");
    EXPECT_EQ(stage::toString(9.96f, 1), "10.0");
    std::locale::global(previous);
}

TEST(Angles, ConvertThroughDoublePrecision) {
    struct Case {
        float radians, degrees;
    };
    const Case cases[] = {
        {0.0f, 0.0f},        {3.14159265358979f, 180.0f}, {-1.57079632679490f, -90.0f},
        {1.0f, 57.2957795f}, {0.1f, 5.72957802f},
    };
    for (const Case& c : cases) {
        // Exact again: the float nearest to pi must come out as 180 itself, not a neighbouring
        // float.
        EXPECT_EQ(stage::radToDeg(c.radians), c.degrees) << c.radians;
    }
    EXPECT_EQ(stage::degToRad(180.0f), 3.14159265358979f);
    EXPECT_EQ(stage::degToRad(-90.0f), -1.57079632679490f);
}

} // namespace
