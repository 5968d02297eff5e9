// Drawing and style: the background, the current style (colour, fill, blending, circle
// resolution) and its stack, the matrix stack, and the basic shapes.
//
// The default screen view maps the plane z = 0 one unit to one pixel of the window, origin at
// the top-left corner, y growing downwards. rotate() takes degrees; a positive angle turns
// +x towards +y, clockwise on screen. The stacks are kept by stage itself, so their state
// can be read without GL; pushing past their depth or popping an empty stack logs a warning
// and does nothing. Main thread only, with the window's context current.
#pragma once

#include "stage/types.h"

#include <cstdint>

namespace stage {

// Background.
/// Sets the background colour and clears the window to it.
void background(const Color& color);
void backgroundHex(int hex, int alpha = 255);
Color getBackgroundColor();
/// When on (the default), every frame starts by clearing to the background colour.
void setBackgroundAuto(bool on);
bool getBackgroundAuto();

// The current style (Style, stage/types.h).
/// Grey level 0 to 255, opaque.
void setColor(int gray);
void setColor(int red, int green, int blue, int alpha = 255);
void setColor(const Color& color);
/// The colour's red, green and blue with another alpha.
void setColor(const Color& color, int alpha);
/// 0xRRGGBB, opaque.
void setHexColor(int hex, int alpha = 255);
void fill();
void noFill();
void enableAlphaBlending();
void disableAlphaBlending();
/// The segments of a circle's polygon, clamped to 3 to maxCircleResolution.
void setCircleResolution(int segments);
constexpr int maxCircleResolution = 1024;
const Style& getStyle();

/// Multisampling on or off (the window is made with 4 samples).
void enableAntiAliasing();
void disableAntiAliasing();
bool getAntiAliasing();

/// Saves the current style; popStyle brings it back, colour, fill and blending included.
void pushStyle();
void popStyle();
int getStyleDepth();

// The matrix stack (Matrix4, stage/types.h).
void pushMatrix();
void popMatrix();
void translate(float x, float y, float z = 0.0f);
void translate(const Vec3f& offset);
/// Degrees about the z axis.
void rotate(float degrees);
/// Degrees about the axis (x, y, z).
void rotate(float degrees, float x, float y, float z);
void scale(float x, float y, float z = 1.0f);
const Matrix4& getCurrentMatrix();
int getMatrixDepth();
/// Where the current matrix takes a point of the drawing plane.
Vec3f transformPoint(const Vec3f& point);

/// The default screen view for the current framebuffer: a perspective of 60 degrees
/// vertical field of view with the eye on the window's centre line, at the distance where
/// z = 0 maps one unit to one pixel. The loop sets it before every draw. Resets the matrix
/// stack.
void setupScreen();
/// The projection of the current view. The default screen view folds its camera in, so
/// drawing coordinates start at identity: transformPoint gives pixels on the plane z = 0.
const Matrix4& getProjectionMatrix();

// Shapes, in the current colour and style.
/// A polygon of the style's circle resolution: a triangle fan when filled, a closed line
/// strip when not.
void drawCircle(float x, float y, float radius);
void drawCircle(const Vec3f& centre, float radius);
void drawLine(float x1, float y1, float x2, float y2);
void drawLine(const Vec3f& from, const Vec3f& to);

// The renderer. Shapes are collected and go to GL together, in as few calls as the changes
// of state between them allow; the picture is the same as if each were drawn at once.
/// Draws what has been collected so far. The loop does it at the end of every frame, before
/// the buffers are swapped; a program that reads pixels back with GL itself, or draws with
/// GL beside stage, calls it first.
void flushDrawing();
/// How many draw calls the renderer has made to GL since the program started: the
/// difference over a frame is that frame's number of calls.
std::uint64_t getDrawCallCount();

/// Checks the style and matrix stacks at the end of a frame: a push without its pop is
/// reported with a warning and the stacks are reset. The loop calls it after every draw.
void checkStacksAtFrameEnd();

} // namespace stage
