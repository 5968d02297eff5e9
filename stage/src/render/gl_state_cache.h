// The GL state cache: every GL state change the renderer makes between draws goes through
// these setters, which skip the call when GL already holds the value (renderer_state.h
// says what is tracked). Only calls that OpenGL 2.1 and OpenGL ES 2 share. Internal to stage.
#pragma once

#include "render/gl.h"
#include "render/renderer_state.h"

#include <cstddef>
#include <cstdint>

namespace stage::detail {

/// A context has just become current: puts the tracked state in its known starting values.
void glStateContextCreated();
/// The context is going: nothing about GL is known any more.
void glStateContextDestroyed();

void setBlending(bool on);
void setDepthTest(bool on);
void useProgram(GLuint program);
void setTexture(GLuint texture); // 0: none bound
void bindArrayBuffer(GLuint buffer);
void bindElementBuffer(GLuint buffer);
/// The attribute reads `components` values of `type` per vertex from the bound array
/// buffer, at `offset` with `stride` bytes between vertices.
void setAttributeArray(Attribute attribute, GLint components, GLenum type, bool normalized,
                       int stride, std::size_t offset);
/// The attribute reads no array: every vertex gets GL's constant value for it.
void disableAttributeArray(Attribute attribute);
/// The constant colour (RGBA bytes) and drawing order of vertices without those arrays.
void setConstantColor(const std::uint8_t rgba[4]);
void setConstantOrder(float order);
/// The uniforms of `program`, which must be in use: set when they differ from what it holds.
/// The matrix is `projection` times `model` (the identity when `modelRevision` is 0), known
/// by the two revisions.
void setMatrixUniform(ProgramKind program, GLint location, const Matrix4& projection,
                      std::uint64_t projectionRevision, const Matrix4& model,
                      std::uint64_t modelRevision);
void setOrderedUniform(ProgramKind program, GLint location, bool on);
/// A buffer of the current context is going away: GL unbinds it, so must the cache.
void forgetBuffer(GLuint buffer);
/// The same for a texture.
void forgetTexture(GLuint texture);

} // namespace stage::detail
