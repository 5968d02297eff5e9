// The swarm's tuning: how many bodies, their sizes and material, the forces round the
// pointer, the colours and the keys. Sizes are pixels. The sketch reads them, and so does the
// benchmark that drives the same scene on Box2D alone.
#pragma once

namespace swarm {

inline constexpr int initialBodiesOfEachKind = 100;

inline constexpr float density = 3.0f;
inline constexpr float bounce = 0.53f;
inline constexpr float friction = 0.9f;

// Pixels; a body added by key is never one of the smallest.
inline constexpr float initialRadiusMin = 10.0f, initialRadiusMax = 20.0f;
inline constexpr float initialSideMin = 4.0f, initialSideMax = 20.0f;
inline constexpr float addedSizeMin = 14.0f, addedSizeMax = 20.0f;

// Bodies added by key that one step takes in; more pressed between two frames are made in
// later updates, in the order pressed (about 240 a second, beyond any key's repeat). More at
// once, on one pixel, make the step quadratic in them.
inline constexpr int bodiesJoiningPerStep = 4;

inline constexpr int repulsionRadius = 200;
inline constexpr int repulsionRadiusPressed = 300;
inline constexpr float repulsionAmount = 9.0f;
inline constexpr float attractionAmount = 4.0f;

inline constexpr int backgroundColor = 0xFDEFC2;
inline constexpr int circleColor = 0xF6C738;
inline constexpr int rectColor = 0xBF2545;
inline constexpr int textColor = 0x444342;

inline constexpr int keyCircle = 'c';
inline constexpr int keyRect = 'b';
inline constexpr int keyFullscreen = 't';

} // namespace swarm
