// The float sine and cosine that Windows' builds give Box2D (cmake/mingw-w64/float_trig.cpp),
// held here against double precision's over many floats, near the multiples of pi/2 where
// the reduction loses most, and at the edges of its range.
#include "float_trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace {

// How many floats lie between the result and the exact value rounded to a float: 0 when
// correctly rounded.
std::int64_t ulpsFrom(float value, double exact) {
    const float rounded = static_cast<float>(exact);
    const auto ordered = [](float f) {
        std::int32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits < 0 ? std::int64_t{std::numeric_limits<std::int32_t>::min()} - bits
                        : std::int64_t{bits};
    };
    return std::llabs(ordered(value) - ordered(rounded));
}

struct Worst {
    std::int64_t ulps = 0;
    float at = 0.0f;
};

void check(float x, Worst& sine, Worst& cosine) {
    float s = 0.0f, c = 0.0f;
    float_trig::sinCos(x, s, c);
    const std::int64_t es = ulpsFrom(s, std::sin(static_cast<double>(x)));
    const std::int64_t ec = ulpsFrom(c, std::cos(static_cast<double>(x)));
    if (es > sine.ulps) {
        sine = {es, x};
    }
    if (ec > cosine.ulps) {
        cosine = {ec, x};
    }
}

TEST(FloatTrig, WithinOneUlpOfTheExactValue) {
    Worst sine, cosine;
    std::mt19937 random(7);
    // The angles a body's rotation takes (some turns either way), then far out in the range.
    for (const float range : {8.0f, 1000.0f, 1.0e6f}) {
        std::uniform_real_distribution<float> angle(-range, range);
        for (int i = 0; i < 300000; ++i) {
            check(angle(random), sine, cosine);
        }
    }
    // Every float near the first multiples of pi/2, where the reduced angle is tiny and its
    // error counts most; and the smallest angles, whose sine is the angle itself.
    for (int k = -64; k <= 64; ++k) {
        const float near = static_cast<float>(k * 1.5707963267948966);
        float x = near;
        for (int i = 0; i < 2000; ++i) {
            x = std::nextafter(x, -std::numeric_limits<float>::infinity());
        }
        for (int i = 0; i < 4000;
             ++i, x = std::nextafter(x, std::numeric_limits<float>::infinity())) {
            check(x, sine, cosine);
        }
    }
    for (float x = std::numeric_limits<float>::min(); x < 1e-3f; x *= 1.37f) {
        check(x, sine, cosine);
        check(-x, sine, cosine);
    }
    check(std::numeric_limits<float>::denorm_min(), sine, cosine);
    // The reduction's last range and the library's first arguments past it.
    for (const float x : {0x1p20f, -0x1p20f, std::nextafter(0x1p20f, 0.0f), 3.0e7f, -1.0e30f}) {
        check(x, sine, cosine);
    }
    EXPECT_LE(sine.ulps, 1) << "sin(" << sine.at << ")";
    EXPECT_LE(cosine.ulps, 1) << "cos(" << cosine.at << ")";
}

// What the code's comment promises beyond the bound of one ulp: its series leave out terms
// some thirty times under a float's last bit, so nearly every result is the exact value
// correctly rounded (0.13 % are not; a series one term shorter leaves 2 % so); where it
// takes the angle itself for the sine and 1 for the cosine, they are the rounded values;
// and past its range of reduction the results are the C library's.
struct Rounded {
    long wrong = 0, all = 0;
    void add(float x) {
        float s = 0.0f, c = 0.0f;
        float_trig::sinCos(x, s, c);
        wrong += (s != static_cast<float>(std::sin(static_cast<double>(x)))) +
                 (c != static_cast<float>(std::cos(static_cast<double>(x))));
        all += 2;
    }
    double share() const { return double(wrong) / double(all); }
};

TEST(FloatTrig, AllButAFewResultsAreTheExactValueCorrectlyRounded) {
    std::mt19937 random(11);
    for (const float range : {8.0f, 1000.0f, 1.0e6f}) {
        std::uniform_real_distribution<float> angle(-range, range);
        Rounded rounded;
        for (int i = 0; i < 200000; ++i) {
            rounded.add(angle(random));
        }
        EXPECT_LE(rounded.share(), 0.005) << "angles within " << range;
    }
}

TEST(FloatTrig, SmallAnglesAreAlwaysCorrectlyRounded) {
    Rounded rounded;
    for (float x = 0x1p-20f; x < 0x1p-8f; x *= 1.000005f) {
        rounded.add(x);
        rounded.add(-x);
    }
    EXPECT_EQ(rounded.wrong, 0) << "of " << rounded.all;
}

TEST(FloatTrig, PastTheRangeOfReductionTheResultsAreTheLibrarys) {
    std::mt19937 random(13);
    std::uniform_real_distribution<float> angle(0x1p20f, 0x1p24f);
    Rounded rounded;
    for (int i = 0; i < 200000; ++i) {
        rounded.add(angle(random));
    }
    EXPECT_EQ(rounded.wrong, 0) << "of " << rounded.all;
}

TEST(FloatTrig, SignedZeroAndNotANumber) {
    float s = 1.0f, c = 0.0f;
    float_trig::sinCos(-0.0f, s, c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_TRUE(std::signbit(s)) << "sin(-0) is -0";
    EXPECT_EQ(c, 1.0f);
    for (const float x :
         {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()}) {
        float_trig::sinCos(x, s, c);
        EXPECT_TRUE(std::isnan(s)) << x;
        EXPECT_TRUE(std::isnan(c)) << x;
    }
}

} // namespace
