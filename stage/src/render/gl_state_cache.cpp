/*
 * Skips GL calls that would set what the context already has, by comparing each request with a
 * copy of the values last sent. The setters go to GL only on a difference and then update the
 * copy, so the same state changed by a direct GL call elsewhere leaves the copy wrong. A new
 * context has to pass through glStateContextCreated first, which brings GL and the copy to a
 * common start. Deleting a buffer or texture goes with forgetBuffer or forgetTexture, because GL
 * can hand the same name out again.
 */
#include "render/gl_state_cache.h"

#include "render/projection.h"

namespace stage::detail {

namespace {

// Never destroyed, as the renderer's state is (renderer.cpp).
GlStateCache& cache() {
    static GlStateCache* state = new GlStateCache();
    return *state;
}

void setCapability(GLenum capability, bool& cached, bool on) {
    if (cached == on) {
        return;
    }
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
    cached = on;
}

// The first byte lands highest: {255, 128, 0, 255} packs to 0xFF8000FF. Widening before the shift
// keeps a large first byte from overflowing a signed int.
std::uint32_t packRGBA(const std::uint8_t rgba[4]) {
    return (std::uint32_t(rgba[0]) << 24) | (std::uint32_t(rgba[1]) << 16) |
           (std::uint32_t(rgba[2]) << 8) | std::uint32_t(rgba[3]);
}

} // namespace

void glStateContextCreated() {
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // setTexture binds on whichever unit is active and the cache holds a single texture, so unit 0
    // has to stay the active one.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (GLuint a = 0; a < attributeCount; ++a) {
        glDisableVertexAttribArray(a);
    }

    GlStateCache gl;
    gl.known = true;
    cache() = gl;
}

// Resets only the copy and makes no GL call, so it can run once the context is gone.
void glStateContextDestroyed() {
    cache() = GlStateCache{};
}

void setBlending(bool on) {
    setCapability(GL_BLEND, cache().blend, on);
}

void setDepthTest(bool on) {
    setCapability(GL_DEPTH_TEST, cache().depthTest, on);
}

// GL keeps uniform values with their program, so a switch leaves the remembered uniforms valid.
void useProgram(GLuint program) {
    auto& gl = cache();
    if (gl.program != program) {
        glUseProgram(program);
        gl.program = program;
    }
}

void setTexture(GLuint texture) {
    auto& gl = cache();
    if (gl.texture != texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        gl.texture = texture;
    }
}

namespace {

void bindBuffer(GLenum target, GLuint& bound, GLuint buffer) {
    if (bound != buffer) {
        glBindBuffer(target, buffer);
        bound = buffer;
    }
}

} // namespace

void bindArrayBuffer(GLuint buffer) {
    bindBuffer(GL_ARRAY_BUFFER, cache().arrayBuffer, buffer);
}

void bindElementBuffer(GLuint buffer) {
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, cache().elementBuffer, buffer);
}

// GL ties the pointer to the array buffer bound at this moment, so bindArrayBuffer comes first.
// The same layout at offset 0 in buffer 3 and then in buffer 4 sets the pointer twice, because
// arrayBufferOf still holds 3.
void setAttributeArray(Attribute a, GLint components, GLenum type, bool normalized, int stride,
                       std::size_t offset) {
    auto& gl = cache();
    if (!gl.arrayOn[a]) {
        glEnableVertexAttribArray(a);
        gl.arrayOn[a] = true;
        // While an array is on, GL's constant value for the attribute may change.
        if (a == ColorAttribute) {
            gl.colorConstantKnown = false;
        } else if (a == OrderAttribute) {
            gl.orderConstantKnown = false;
        }
    }
    // Each attribute always has the same type, so the buffer, offset, stride and number of
    // components say it all.
    if (gl.arrayKnown[a] && gl.arrayBufferOf[a] == gl.arrayBuffer && gl.arrayOffset[a] == offset &&
        gl.arrayStride[a] == stride && gl.arrayComponents[a] == components) {
        return;
    }
    glVertexAttribPointer(a, components, type, normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
    gl.arrayKnown[a] = true;
    gl.arrayBufferOf[a] = gl.arrayBuffer;
    gl.arrayOffset[a] = offset;
    gl.arrayStride[a] = stride;
    gl.arrayComponents[a] = components;
}

void disableAttributeArray(Attribute a) {
    auto& gl = cache();
    if (gl.arrayOn[a]) {
        glDisableVertexAttribArray(a);
        gl.arrayOn[a] = false;
    }
}

void setConstantColor(const std::uint8_t rgba[4]) {
    auto& gl = cache();
    const std::uint32_t packed = packRGBA(rgba);
    if (gl.colorConstantKnown && gl.colorConstant == packed) {
        return;
    }
    // Held as a float so that the divisions keep their fractions.
    const float l = Color::limit();
    glVertexAttrib4f(ColorAttribute, rgba[0] / l, rgba[1] / l, rgba[2] / l, rgba[3] / l);
    gl.colorConstant = packed;
    gl.colorConstantKnown = true;
}

void setConstantOrder(float order) {
    auto& gl = cache();
    if (gl.orderConstantKnown && gl.orderConstant == order) {
        return;
    }
    glVertexAttrib1f(OrderAttribute, order);
    gl.orderConstant = order;
    gl.orderConstantKnown = true;
}

// Compares revisions, not matrices, so changed contents need a new revision. The uniform goes to
// the program in use, which must be the one named here. A model revision of 0 sends the projection
// alone and ignores the model.
void setMatrixUniform(ProgramKind program, GLint location, const Matrix4& projection,
                      std::uint64_t projectionRevision, const Matrix4& model,
                      std::uint64_t modelRevision) {
    auto& u = cache().uniforms[program];
    if (u.projectionRevision == projectionRevision && u.modelRevision == modelRevision) {
        return;
    }
    if (modelRevision == 0) {
        glUniformMatrix4fv(location, 1, GL_FALSE, projection.data());
    } else {
        glUniformMatrix4fv(location, 1, GL_FALSE, multiply(projection, model).data());
    }
    u.projectionRevision = projectionRevision;
    u.modelRevision = modelRevision;
}

void setOrderedUniform(ProgramKind program, GLint location, bool on) {
    auto& u = cache().uniforms[program];
    if (u.ordered != int(on)) {
        glUniform1f(location, on ? 1.0f : 0.0f);
        u.ordered = int(on);
    }
}

// GL unbinds a deleted buffer from the current context, and the copy follows. Otherwise, if name 7
// were deleted while bound and then reused, bindArrayBuffer(7) would skip a bind that is needed.
void forgetBuffer(GLuint buffer) {
    auto& gl = cache();
    if (gl.arrayBuffer == buffer) {
        gl.arrayBuffer = 0;
    }
    if (gl.elementBuffer == buffer) {
        gl.elementBuffer = 0;
    }
    // A pointer into a deleted buffer must be set again even if a new buffer gets its name.
    for (unsigned int a = 0; a < attributeCount; ++a) {
        if (gl.arrayBufferOf[a] == buffer) {
            gl.arrayKnown[a] = false;
        }
    }
}

void forgetTexture(GLuint texture) {
    auto& gl = cache();
    if (gl.texture == texture) {
        gl.texture = 0;
    }
}

} // namespace stage::detail
