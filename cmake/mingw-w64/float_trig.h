// The sine and cosine of a float, computed in double precision (FloatTrig.cpp). Windows' builds
// give them to Box2D as the C library's sinf, cosf and sincosf. Internal to physics.
#pragma once

namespace physics::detail {

/// sin(x) and cos(x), each within one unit in the last place of the exact value; NaN for an
/// infinite or NaN x.
void sinCos(float x, float& sine, float& cosine);

/// The C library's sin(x) and cos(x) in calls of their own, which the compiler cannot join
/// into one of sincos.
double librarySinD(double x);
double libraryCosD(double x);

} // namespace physics::detail
