// The GL state cache: every GL state change the renderer makes between draws goes through
// these setters, which skip the call when GL already holds the value (renderer_state.h
// says what is tracked). Internal to stage.
#pragma once

#include "gl.h"
#include "stage/graphics.h"

#include <cstdint>

namespace stage::detail {

/// A context has just become current: puts the tracked state in its known starting values.
void glStateContextCreated();
/// The context is going: nothing about GL is known any more.
void glStateContextDestroyed();

void setBlending(bool on);
void setPolygonMode(GLenum mode);
/// GL's current colour, for draws without a colour array.
void setColorRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void setTexture(GLuint texture); // 0: texturing off
void setTexCoordArray(bool on);
void setColorArray(bool on);
void bindArrayBuffer(GLuint buffer);
void bindElementBuffer(GLuint buffer);
/// glVertexPointer with floats; `pointer` is an offset when a buffer is bound.
void setVertexPointer(GLint components, const void* pointer);
void setTexCoordPointer(GLint components, const void* pointer);
/// glColorPointer with RGBA bytes from client memory (unbinds the array buffer to read it).
/// GL's current colour counts as unknown afterwards: a draw that reads a colour array leaves
/// it undefined.
void setColorPointer(const void* pointer);
/// A buffer of the current context is going away: GL unbinds it, so must the cache.
void forgetBuffer(GLuint buffer);
/// GL's modelview := `matrix`, unless it holds that revision of the current matrix already.
void loadModelview(const Matrix4& matrix, std::uint64_t revision);
/// GL's modelview := the identity, unless it holds it already.
void loadIdentityModelview();

} // namespace stage::detail
