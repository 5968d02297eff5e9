/*
 * Filters OpenGL state changes through a shadow copy kept in the shared context: a setter compares
 * the requested value with the recorded one, calls GL only on a difference and then updates the
 * record. This works only while GL and the record agree, so a change made to this state elsewhere
 * must be recorded too. Creating a context forces both sides to the same start, and destroying it
 * resets the record. Array pointers also depend on the buffer bound when they are set, so bind the
 * buffer before setting a pointer into it.
 */
#include "gl_state_cache.h"

#include "context.h"

namespace stage::detail {

namespace {

GlStateCache& cache() {
    return context().glState;
}

/// A client-side array on or off, unless the cache says it is already.
void setClientArray(GLenum array, bool& cached, bool on) {
    if (cached == on) {
        return;
    }
    if (on) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
    // `cached` refers to the field inside the cache, so this assignment is what updates the
    // record.
    cached = on;
}

// Each byte is widened before shifting, because 255 << 24 does not fit a signed int. (255, 128, 0,
// 255) becomes 0xFF8000FF.
std::uint32_t packRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    return (std::uint32_t(r) << 24) | (std::uint32_t(g) << 16) | (std::uint32_t(b) << 8) |
           std::uint32_t(a);
}

} // namespace

// Calls GL directly, since the setters would compare against a record that does not describe this
// context yet. The vertex array has no setter here and stays enabled.
void glStateContextCreated() {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Fields not set below keep their defaults, which must match what the calls above established.
    GlStateCache gl;
    gl.known = true;
    gl.polygonMode = GL_FILL;
    cache() = gl;
}

void glStateContextDestroyed() {
    cache() = GlStateCache{};
}

void setPolygonMode(GLenum mode) {
    auto& gl = cache();
    if (gl.polygonMode != static_cast<int>(mode)) {
        glPolygonMode(GL_FRONT_AND_BACK, mode);
        gl.polygonMode = static_cast<int>(mode);
    }
}

void setBlending(bool on) {
    auto& gl = cache();
    if (gl.blend == on) {
        return;
    }
    if (on) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    gl.blend = on;
}

void setColorRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    auto& gl = cache();
    const std::uint32_t packed = packRGBA(r, g, b, a);
    // An equal colour is still sent while `colorKnown` is false, as it is after setColorPointer.
    if (gl.colorKnown && gl.color == packed) {
        return;
    }
    glColor4ub(r, g, b, a);
    gl.color = packed;
    gl.colorKnown = true;
}

// Enabling and binding are tracked apart. Texture 0 only disables texturing and leaves the
// binding, so the sequence 5, 0, 5 binds once but switches texturing on twice.
void setTexture(GLuint texture) {
    auto& gl = cache();
    const bool on = texture != 0;
    if (gl.texture2D != on) {
        if (on) {
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        gl.texture2D = on;
    }
    if (on && gl.texture != texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        gl.texture = texture;
    }
}

void setColorArray(bool on) {
    setClientArray(GL_COLOR_ARRAY, cache().colorArray, on);
}

void setTexCoordArray(bool on) {
    setClientArray(GL_TEXTURE_COORD_ARRAY, cache().texCoordArray, on);
}

void bindArrayBuffer(GLuint buffer) {
    auto& gl = cache();
    if (gl.arrayBuffer != buffer) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.arrayBuffer = buffer;
    }
}

void bindElementBuffer(GLuint buffer) {
    auto& gl = cache();
    if (gl.elementBuffer != buffer) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        gl.elementBuffer = buffer;
    }
}

void setVertexPointer(GLint components, const void* pointer) {
    auto& gl = cache();
    // GL ties a pointer to the array buffer bound at the time of the call. Offset 0 in buffer 3
    // and offset 0 in buffer 4 are therefore different sources, and the buffer belongs in the
    // comparison.
    if (gl.vertexPointer == pointer && gl.vertexComponents == components &&
        gl.vertexBuffer == gl.arrayBuffer) {
        return;
    }
    glVertexPointer(components, GL_FLOAT, 0, pointer);
    gl.vertexPointer = pointer;
    gl.vertexComponents = components;
    gl.vertexBuffer = gl.arrayBuffer;
}

void setTexCoordPointer(GLint components, const void* pointer) {
    auto& gl = cache();
    // Only text uses texture coordinates, always two per vertex.
    if (gl.texCoordPointer == pointer && gl.texCoordBuffer == gl.arrayBuffer) {
        return;
    }
    glTexCoordPointer(components, GL_FLOAT, 0, pointer);
    gl.texCoordPointer = pointer;
    gl.texCoordBuffer = gl.arrayBuffer;
}

void setColorPointer(const void* pointer) {
    auto& gl = cache();
    if (gl.colorPointer != pointer) {
        bindArrayBuffer(0); // the pointer is client memory
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, pointer);
        gl.colorPointer = pointer;
    }
    // Outside the test on purpose: the coming draw spoils the current colour even when the pointer
    // was already set.
    gl.colorKnown = false;
}

void forgetBuffer(GLuint buffer) {
    auto& gl = cache();
    if (gl.arrayBuffer == buffer) {
        gl.arrayBuffer = 0;
    }
    if (gl.elementBuffer == buffer) {
        gl.elementBuffer = 0;
    }
    // A pointer into a deleted buffer must be set again even if a new buffer gets its name.
    if (gl.vertexBuffer == buffer) {
        gl.vertexPointer = nullptr;
        // Zero is no valid component count, so the next setVertexPointer cannot match, even for
        // offset 0 in a buffer that reuses the name.
        gl.vertexComponents = 0;
    }
    if (gl.texCoordBuffer == buffer) {
        gl.texCoordPointer = nullptr;
    }
}

// Compares revision numbers instead of sixteen floats, so the revision must change whenever the
// matrix does. GL's matrix mode must already be modelview, as it is not selected here.
void loadModelview(const Matrix4& matrix, std::uint64_t revision) {
    auto& gl = cache();
    if (gl.modelview != GlStateCache::Modelview::Matrix || gl.modelviewRevision != revision) {
        glLoadMatrixf(matrix.data());
        gl.modelview = GlStateCache::Modelview::Matrix;
        gl.modelviewRevision = revision;
    }
}

void loadIdentityModelview() {
    auto& gl = cache();
    // The old revision number may stay: loadModelview tests the kind first and reloads after an
    // identity.
    if (gl.modelview != GlStateCache::Modelview::Identity) {
        glLoadIdentity();
        gl.modelview = GlStateCache::Modelview::Identity;
    }
}

} // namespace stage::detail
