// The renderer, the room at the bottom of stage and the only one that calls GL: what the core
// (window.cpp, app.cpp) tells it of the context, the view and the frame, what the public
// drawing calls (graphics.cpp) hand it, and what the drawers of meshes, paths and text
// (mesh.cpp, path.cpp, text.cpp) draw through, the GPU objects they keep among it. It draws
// what it is handed and calls nothing above it. Shapes go into one vertex stream, drawn with
// one GL call per run of the same state (stream.cpp says when a run ends); GL's state changes
// go through the cache (gl_state_cache.h). Internal to stage.
#pragma once

#include "stage/types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace stage::detail {

// The context, the view and the frame.
/// Loads desktop OpenGL's entry points for the context just made current (GLEW) and checks
/// that it is OpenGL 2.1 or later: false with the reason in `error`. WebGL needs neither: true.
bool loadOpenGl(std::string* error);
/// A context has just become current and GL's entry points are loaded: set the renderer's
/// GL defaults and forget any GL objects of an earlier context (a lost context that comes
/// back is a new one). The program and buffers are made at the first draw; the default
/// screen view and the multisampling are the caller's to set next.
void rendererContextCreated();
/// The context is about to be destroyed (or is lost): release what the renderer holds in it
/// and drop the shapes not drawn yet. The drawers release their own objects first.
void rendererContextDestroyed();
/// The view the next default screen view is made for: a window of width x height pixels,
/// drawn onto a surface of surfaceWidth x surfaceHeight pixels (the whole of it the
/// viewport), scaled to fill it, so that the sketch keeps its window's size and coordinates
/// whatever pixels the surface has.
void rendererSetView(int width, int height, int surfaceWidth, int surfaceHeight);
/// Whether the context draws and presents a surface of width x height pixels whole.
bool rendererCanPresent(int surfaceWidth, int surfaceHeight);
/// Start of a frame: clears to `background` when `clear` is true; else the picture stays.
void rendererBeginFrame(bool clear, const Color& background);
/// End of a frame, before the swap: the stream is drawn.
void rendererEndFrame();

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
/// Draws `count` vertices (3 floats each) from the vertex buffer `vertexBuffer` as `mode` in
/// `draw`'s colour and blending, with its matrix as the model matrix: by the indices in
/// `indexBuffer` (16 bits each when `shortIndices`, else 32), every one below `count`, when
/// `indexCount` is not 0. `flat`: every vertex has z = 0. Shapes of the stream that must
/// come first are drawn first.
void drawFromBuffers(const DrawStyle& draw, PrimitiveMode mode, unsigned int vertexBuffer,
                     std::size_t count, unsigned int indexBuffer, bool shortIndices,
                     std::size_t indexCount, bool flat);
/// One quad of `texture` (an alpha texture) in the window's pixels (origin top-left), from
/// (x0, y0) to (x1, y1), with texture coordinates (u0, v0) to (u1, v1), blended in `color`.
void drawTexturedQuad(unsigned int texture, const Color& color, float x0, float y0, float x1,
                      float y1, float u0, float v0, float u1, float v1);
/// Where a point of `draw`'s drawing coordinates lands in the window, in pixels from the
/// top-left corner. False when it lies behind the eye or the window has no pixels.
bool projectToWindow(const DrawStyle& draw, const Vec3f& point, float& x, float& y);
/// Whether GL takes 32-bit indices in this context.
bool rendererHasUintIndices();
/// The generation of the current context, so that GPU objects know whether theirs still exists.
unsigned long long rendererContextGeneration();

// The drawers' GPU objects, in the current context (rendererReady): GL's names, 0 for none.
/// A texture of width x height alpha bytes, rows packed from the top: sampled linearly where
/// it is shown smaller (a view drawn onto fewer pixels than it has would drop whole rows of a
/// glyph with the nearest texel) and by the nearest texel where it is shown larger, which
/// keeps its edges sharp; clamped at its edges.
unsigned int makeAlphaTexture(int width, int height, const unsigned char* alpha);
void deleteTexture(unsigned int texture);
unsigned int makeBuffer();
/// Gives `buffer` `bytes` of `data`, as vertices or as indices, with GL's usage hint `usage`
/// (StaticDraw, DynamicDraw or StreamDraw of stage/mesh.h).
void fillVertexBuffer(unsigned int buffer, const void* data, std::size_t bytes, int usage);
void fillIndexBuffer(unsigned int buffer, const void* data, std::size_t bytes, int usage);
void deleteBuffer(unsigned int buffer);

} // namespace stage::detail
