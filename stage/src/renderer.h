// Hooks between the window and loop (window.cpp, app.cpp) and the renderer (graphics.cpp,
// mesh.cpp, path.cpp, text.cpp), and the renderer's shared drawing helpers. Internal to
// stage.
#pragma once

#include "gl.h"
#include "stage/types.h"

namespace stage::detail {

/// A context has just become current and GLEW is initialised: set the renderer's GL
/// defaults and forget any GL objects of an earlier context.
void rendererContextCreated();
/// The context is about to be destroyed: release what the renderer holds in it.
void rendererContextDestroyed();
/// Start of a frame: clear to the background when the automatic background is on, then the
/// default screen view.
void rendererBeginFrame();
/// End of a frame, before the swap: unbalanced style or matrix pushes are reported.
void rendererEndFrame();

// Within the renderer. Every setter below skips the GL call when GL already holds the value.

/// Whether a context is current and set up; nothing may call GL otherwise.
bool rendererReady();
/// The generation of the current context (WindowState::contextGeneration).
unsigned long long rendererContextGeneration();

/// Gets GL ready for an untextured draw of `vertexCount` vertices in the current style: the
/// current matrix as the modelview, the style's colour as a colour array, blending where the
/// colour is translucent and the style asks for it, no texture, the polygon mode given
/// (GL_FILL for anything filled), the vertex array on and no texture-coordinate array. The
/// caller binds the array buffer its vertex pointer needs.
void prepareUntexturedDraw(GLenum polygonMode, std::size_t vertexCount);
/// The same for vertices that the caller has carried through the current matrix itself
/// (transformInPlace): GL's modelview is the identity.
void preparePretransformedDraw(GLenum polygonMode, std::size_t vertexCount);
/// Carries `count` points (x, y, z each) through the current matrix, in place. False, with
/// the points untouched, when the matrix is not affine and only GL can apply it.
bool transformInPlace(float* xyz, std::size_t count);
void setBlending(bool on);
void setPolygonMode(GLenum mode);
void setColorRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void setTexture(GLuint texture); // 0: texturing off
void setTexCoordArray(bool on);
void setColorArray(bool on);
void bindArrayBuffer(GLuint buffer);
void bindElementBuffer(GLuint buffer);
/// glVertexPointer with floats; `pointer` is an offset when a buffer is bound.
void setVertexPointer(GLint components, const void* pointer);
void setTexCoordPointer(GLint components, const void* pointer);
/// A buffer of the current context is going away: GL unbinds it, so must the cache.
void forgetBuffer(GLuint buffer);
/// Where a point of the current drawing coordinates lands in the window, in pixels from the
/// top-left corner. False when it lies behind the eye or the window has no pixels.
bool projectToWindow(const Vec3f& point, float& x, float& y);
/// A pixel-exact orthographic view over the framebuffer (one unit per pixel, origin
/// top-left), modelview at identity. restoreProjection() puts the current view back.
void loadPixelProjection();
void restoreProjection();

} // namespace stage::detail
