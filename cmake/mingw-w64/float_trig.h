// The sine and cosine of a float, computed in double precision (float_trig.cpp). The Windows
// build gives them to Box2D, and to whatever else it links, as the C library's sinf, cosf and
// sincosf, in place of MinGW-w64's.
#pragma once

namespace float_trig {

/// sin(x) and cos(x), each within one unit in the last place of the exact value; NaN for an
/// infinite or NaN x.
void sinCos(float x, float& sine, float& cosine);

/// The C library's sin(x) and cos(x) in calls of their own, which the compiler cannot join
/// into one of sincos.
double librarySinD(double x);
double libraryCosD(double x);

} // namespace float_trig
