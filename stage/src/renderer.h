// The renderer's hooks for the window and the loop (window.cpp, app.cpp), what the public
// drawing calls (graphics.cpp) hand it, and its helpers for the drawers of meshes, paths and
// text (mesh.cpp, path.cpp, text.cpp). GL's state changes go through the cache
// (gl_state_cache.h). Internal to stage.
#pragma once

#include "gl.h"
#include "gl_state_cache.h"
#include "stage/mesh.h"
#include "stage/types.h"

#include <cstddef>

namespace stage::detail {

// Hooks.
/// A context has just become current and GL's entry points are loaded: set the renderer's
/// GL defaults and forget any GL objects of an earlier context.
void rendererContextCreated();
/// The context is about to be destroyed: release what the renderer holds in it.
void rendererContextDestroyed();
/// Start of a frame: clear to the background when the automatic background is on, then the
/// default screen view.
void rendererBeginFrame();
/// End of a frame, before the swap: unbalanced style or matrix pushes are reported.
void rendererEndFrame();
/// Whether the context draws and presents a width x height framebuffer whole.
bool rendererCanPresent(int width, int height);

// For the public drawing calls.
/// Whether a context is current and set up; nothing may call GL otherwise.
bool rendererReady();
/// Clears the colour and depth buffers to `color`.
void rendererClear(const Color& color);
void rendererSetMultisampling(bool on);
/// The default screen view for a width x height framebuffer (the viewport and projection).
void rendererSetScreenView(int width, int height);
/// Draws `count` points (x, y, z each, in drawing coordinates) as `mode` in the current style,
/// filled. May carry the points through the current matrix in place.
void drawVertices(PrimitiveMode mode, float* xyz, std::size_t count);

// For the drawers.
/// The generation of the current context, so that GPU objects know whether theirs still exists.
unsigned long long rendererContextGeneration();
GLenum glPrimitive(PrimitiveMode mode);
/// Gets GL ready for an untextured draw of `vertexCount` vertices in the current style: the
/// current matrix as the modelview, the style's colour as a colour array, blending where the
/// colour is translucent and the style asks for it, no texture, the polygon mode given
/// (GL_FILL for anything filled), the vertex array on and no texture-coordinate array. The
/// caller binds the array buffer its vertex pointer needs.
void prepareUntexturedDraw(GLenum polygonMode, std::size_t vertexCount);
/// Where a point of the current drawing coordinates lands in the window, in pixels from the
/// top-left corner. False when it lies behind the eye or the window has no pixels.
bool projectToWindow(const Vec3f& point, float& x, float& y);
/// A pixel-exact orthographic view over the framebuffer (one unit per pixel, origin
/// top-left), modelview at identity. restoreProjection() puts the current view back.
void loadPixelProjection();
void restoreProjection();

// text.cpp, for the hooks.
/// Deletes the glyph atlas of the current context, if there is one.
void releaseGlyphAtlas();

} // namespace stage::detail
