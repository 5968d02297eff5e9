// The renderer's hooks for the window and the loop (window.cpp, app.cpp), what the public
// drawing calls (graphics.cpp) hand it, and what the drawers of meshes, paths and text
// (mesh.cpp, path.cpp, text.cpp) draw through. Shapes go into one vertex stream, drawn with
// one GL call per run of the same state (stream.cpp says when a run ends); GL's state
// changes go through the cache (gl_state_cache.h). Internal to stage.
#pragma once

#include "render/gl.h"
#include "render/gl_state_cache.h"
#include "stage/graphics.h"
#include "stage/mesh.h"
#include "stage/types.h"

#include <cstddef>
#include <cstdint>

namespace stage::detail {

// Hooks.
/// A context has just become current and GL's entry points are loaded: set the renderer's
/// GL defaults and forget any GL objects of an earlier context (a lost context that comes
/// back is a new one). The program and buffers are made at the first draw.
void rendererContextCreated();
/// The context is about to be destroyed (or is lost): release what the renderer holds in it
/// and drop the shapes not drawn yet.
void rendererContextDestroyed();
/// Start of a frame: clear to the background when the automatic background is on, then the
/// default screen view.
void rendererBeginFrame();
/// End of a frame, before the swap: the stream is drawn, and unbalanced style or matrix
/// pushes are reported.
void rendererEndFrame();
/// Whether the context draws and presents a surface of width x height pixels whole.
bool rendererCanPresent(int surfaceWidth, int surfaceHeight);
/// The view the next default screen view is made for: a window of width x height pixels,
/// drawn onto a surface of surfaceWidth x surfaceHeight pixels (the whole of it the
/// viewport), scaled to fill it, so that the sketch keeps its window's size and coordinates
/// whatever pixels the surface has.
void rendererSetView(int width, int height, int surfaceWidth, int surfaceHeight);

// For the public drawing calls.
/// Whether a context is current and set up; nothing may call GL otherwise.
bool rendererReady();
/// Draws the shapes collected so far, then clears the colour and depth buffers to `color`.
void rendererClear(const Color& color);
void rendererSetMultisampling(bool on);
/// The default screen view (the viewport and projection) for the view rendererSetView gave.
/// Shapes collected under the previous view are drawn first.
void rendererSetScreenView();
/// Draws the shapes collected so far.
void flushStream();
std::uint64_t rendererDrawCalls();
/// The projection of the current view, which the default screen view sets.
const Matrix4& rendererProjection();

// For the drawers.
/// What a shape is drawn in: the style (its colour and blending) and the matrix that carries
/// it, with the matrix's revision, which changes whenever the matrix does, so that a program
/// that applies the matrix knows whether it holds it already. The drawers hand over the ones
/// in force (draw/draw_style.h).
struct DrawStyle {
    const Style& style;
    const Matrix4& matrix;
    std::uint64_t matrixRevision;
};
/// Draws `count` points (xyz each, `stride` floats apart, in drawing coordinates) as `mode`
/// in `draw`'s colour and blending, carried through its matrix: by `indices` (`indexCount`
/// of them) when given, else in order. Polygons are drawn filled, as outlines or as their
/// corners by `renderMode`; lines and points ignore it. A primitive with an index past the
/// vertices is left out.
void drawShape(const DrawStyle& draw, PrimitiveMode mode, const float* xyz, std::size_t stride,
               std::size_t count, const std::uint32_t* indices, std::size_t indexCount,
               PolyRenderMode renderMode);
/// Draws `count` vertices (3 floats each) from the caller's array buffer as `mode` in
/// `draw`'s colour and blending, with its matrix as the model matrix: by the indices in
/// `elementBuffer` (`indexType` GL_UNSIGNED_SHORT or GL_UNSIGNED_INT), every one below
/// `count`, when `indexCount` is not 0. `flat`: every vertex has z = 0. Shapes of the stream
/// that must come first are drawn first.
void drawFromBuffers(const DrawStyle& draw, PrimitiveMode mode, GLuint vertexBuffer,
                     std::size_t count, GLuint elementBuffer, GLenum indexType,
                     std::size_t indexCount, bool flat);
/// Room in the stream for one quad of `texture` (GL_ALPHA) in the window's pixels (origin
/// top-left), blended in `color`: four vertices whose corners and texture coordinates the
/// caller fills, in order round the quad. Valid until the next draw.
StreamVertex* appendTexturedQuad(GLuint texture, const Color& color);
/// Whether GL takes 32-bit indices in this context.
bool rendererHasUintIndices();

/// The generation of the current context, so that GPU objects know whether theirs still exists.
unsigned long long rendererContextGeneration();
/// Where a point of the current drawing coordinates lands in the window, in pixels from the
/// top-left corner. False when it lies behind the eye or the window has no pixels.
bool projectToWindow(const Vec3f& point, float& x, float& y);

// text.cpp, for the hooks.
/// Deletes the glyph atlas of the current context, if there is one.
void releaseGlyphAtlas();

} // namespace stage::detail
