// The sine and cosine of a float for Box2D on Windows. MinGW-w64's sinf, cosf and sincosf run
// on the x87 unit (fsin, fcos, fsincos), some four times slower than glibc's; Box2D calls
// them for every contact in every position iteration of a step, and with them a step of 1,000
// touching bodies took a third longer than on Linux. These reduce the argument by pi/2 in
// double precision and sum short series, exact to the float's last bit or nearly so.
#include "float_trig.h"

#include <cmath>

namespace float_trig {

namespace {

// pi/2 in two parts: the first 33 bits, so that k * pio2Hi is exact for every k below 2^20,
// and the rest. Their sum is pi/2 to double precision.
constexpr double pio2Hi = 0x1.921fb5p+0;
constexpr double pio2Lo = 0x1.110b4611a6263p-26;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
// Past this the multiple of pi/2 no longer fits the exact product: left to the C library.
constexpr float reducedBelow = 0x1p20f;

// Added to a double below 2^51 and taken away again, rounds it to the nearest whole number
// (without SSE4.1's roundsd, which x86-64's baseline lacks, std::nearbyint is a call).
constexpr double roundingShift = 0x1.8p52;

// The series on [-pi/4, pi/4], whose first left-out terms (r^11 / 11!, r^12 / 12!) are below
// 2e-9 there, some thirty times under a float's last bit.
double sinSeries(double r, double z) {
    return r + r * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880))));
}

double cosSeries(double z) {
    return 1.0 + z * (-1.0 / 2 +
                      z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800)))));
}

} // namespace

// Apart, so that the compiler does not join them into a call of sincos.
[[gnu::noinline]] double librarySinD(double x) {
    return std::sin(x);
}
[[gnu::noinline]] double libraryCosD(double x) {
    return std::cos(x);
}

void sinCos(float x, float& sine, float& cosine) {
    if (!(std::fabs(x) < reducedBelow)) {
        sine = static_cast<float>(librarySinD(x)); // NaN for NaN and the infinities
        cosine = static_cast<float>(libraryCosD(x));
        return;
    }
    if (std::fabs(x) < 0x1p-12f) {
        // Here x^3 / 6 and x^2 / 2 are below half of the last bit: sin(x) is x, its sign kept
        // (-0 too), and cos(x) is 1.
        sine = x;
        cosine = 1.0f;
        return;
    }
    const double kd = (static_cast<double>(x) * twoOverPi + roundingShift) - roundingShift;
    const long k = static_cast<long>(kd);
    const double r = (static_cast<double>(x) - kd * pio2Hi) - kd * pio2Lo;
    const double z = r * r;
    const double s = sinSeries(r, z), c = cosSeries(z);
    // x = k pi/2 + r: each quarter turn swaps the two and turns a sign.
    switch (k & 3) {
    case 0:
        sine = static_cast<float>(s);
        cosine = static_cast<float>(c);
        break;
    case 1:
        sine = static_cast<float>(c);
        cosine = static_cast<float>(-s);
        break;
    case 2:
        sine = static_cast<float>(-s);
        cosine = static_cast<float>(-c);
        break;
    default:
        sine = static_cast<float>(-c);
        cosine = static_cast<float>(s);
        break;
    }
}

} // namespace float_trig

#ifdef _WIN32
// In place of MinGW-w64's own (libmingwex): the top CMakeLists.txt links this file with Box2D
// and has the linker take it before it reaches that library. Its sincosf comes in one file with the
// double sincos, which stage's drawing calls, so that one is here too, on the library's own sin and
// cos.
extern "C" void sincos(double x, double* sine, double* cosine) {
    *sine = float_trig::librarySinD(x);
    *cosine = float_trig::libraryCosD(x);
}

extern "C" void sincosf(float x, float* sine, float* cosine) {
    float_trig::sinCos(x, *sine, *cosine);
}

extern "C" float sinf(float x) {
    float sine, cosine;
    float_trig::sinCos(x, sine, cosine);
    return sine;
}

extern "C" float cosf(float x) {
    float sine, cosine;
    float_trig::sinCos(x, sine, cosine);
    return cosine;
}
#endif
