// Meshes drawn from client memory (Mesh) or from GPU buffers (VboMesh).
#include "stage/mesh.h"

#include "renderer.h"

#include <type_traits>

namespace stage {
namespace {

// Vertices go to GL as a packed float array.
static_assert(StaticDraw == GL_STATIC_DRAW && DynamicDraw == GL_DYNAMIC_DRAW &&
                  StreamDraw == GL_STREAM_DRAW,
              "the usage hints are GL's numbers");

static_assert(sizeof(Vec3f) == 3 * sizeof(float) && std::is_standard_layout<Vec3f>::value,
              "Vec3f must be three packed floats");

GLenum polygonMode(PolyRenderMode mode) {
    switch (mode) {
    case PolyRenderMode::Points:
        return GL_POINT;
    case PolyRenderMode::Wireframe:
        return GL_LINE;
    case PolyRenderMode::Fill:
        return GL_FILL;
    }
    return GL_FILL;
}

/// The range tells GL which vertices the indices reach, so that it need not read the
/// indices to find out before it copies the colour array (client memory) for the draw.
void drawIndexed(GLenum primitive, std::size_t vertexCount, std::size_t indexCount,
                 const void* indices) {
    glDrawRangeElements(primitive, 0, static_cast<GLuint>(vertexCount - 1),
                        static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, indices);
}

} // namespace

void Mesh::setMode(PrimitiveMode m) {
    mode = m;
    ++revision;
}

void Mesh::addVertex(const Vec3f& v) {
    vertices.push_back(v);
    ++revision;
}

void Mesh::addVertices(const std::vector<Vec3f>& vs) {
    vertices.insert(vertices.end(), vs.begin(), vs.end());
    ++revision;
}

void Mesh::addIndex(std::uint32_t i) {
    indices.push_back(i);
    ++revision;
}

void Mesh::addIndices(const std::vector<std::uint32_t>& is) {
    indices.insert(indices.end(), is.begin(), is.end());
    ++revision;
}

void Mesh::addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
    ++revision;
}

void Mesh::clear() {
    vertices.clear();
    indices.clear();
    ++revision;
}

void Mesh::draw(PolyRenderMode renderMode) const {
    if (vertices.empty() || !detail::rendererReady()) {
        return;
    }
    detail::prepareUntexturedDraw(polygonMode(renderMode), vertices.size());
    detail::bindArrayBuffer(0);
    detail::setVertexPointer(3, vertices.data());
    if (hasIndices()) {
        detail::bindElementBuffer(0);
        drawIndexed(detail::glPrimitive(mode), vertices.size(), indices.size(), indices.data());
    } else {
        glDrawArrays(detail::glPrimitive(mode), 0, static_cast<GLsizei>(vertices.size()));
    }
}

VboMesh::~VboMesh() {
    release();
}

VboMesh::VboMesh(const VboMesh& other) : Mesh(other), usage(other.usage) {}

VboMesh& VboMesh::operator=(const VboMesh& other) {
    if (this != &other) {
        Mesh::operator=(other);
        usage = other.usage;
        uploaded = false; // the buffers, if any, are kept and refilled at the next draw
    }
    return *this;
}

VboMesh& VboMesh::operator=(const Mesh& mesh) {
    if (this != &mesh) {
        Mesh::operator=(mesh);
        uploaded = false;
    }
    return *this;
}

void VboMesh::setUsage(int hint) {
    if (usage != hint) {
        usage = hint;
        uploaded = false; // the buffers are specified again with the new hint
    }
}

bool VboMesh::isUploaded() const {
    return uploaded && uploadedRevision == revision && vertexBuffer != 0 &&
           detail::rendererReady() && contextGeneration == detail::rendererContextGeneration();
}

void VboMesh::clear() {
    Mesh::clear();
    uploaded = false;
}

void VboMesh::draw(PolyRenderMode renderMode) const {
    if (vertices.empty() || !detail::rendererReady()) {
        return;
    }
    const unsigned long long generation = detail::rendererContextGeneration();
    if (contextGeneration != generation) {
        // Buffers of an earlier context went with it; their names mean nothing here.
        vertexBuffer = 0;
        indexBuffer = 0;
        uploaded = false;
        contextGeneration = generation;
    }
    if (!isUploaded()) {
        if (vertexBuffer == 0) {
            glGenBuffers(1, &vertexBuffer);
        }
        detail::bindArrayBuffer(vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vec3f)),
                     vertices.data(), static_cast<GLenum>(usage));
        if (hasIndices()) {
            if (indexBuffer == 0) {
                glGenBuffers(1, &indexBuffer);
            }
            detail::bindElementBuffer(indexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                         indices.data(), static_cast<GLenum>(usage));
        }
        uploaded = true;
        uploadedRevision = revision;
    }

    detail::prepareUntexturedDraw(polygonMode(renderMode), vertices.size());
    detail::bindArrayBuffer(vertexBuffer);
    detail::setVertexPointer(3, nullptr);
    if (hasIndices()) {
        detail::bindElementBuffer(indexBuffer);
        drawIndexed(detail::glPrimitive(mode), vertices.size(), indices.size(), nullptr);
    } else {
        glDrawArrays(detail::glPrimitive(mode), 0, static_cast<GLsizei>(vertices.size()));
    }
}

void VboMesh::release() const {
    // Only the context that made the buffers may delete them; after it is gone (or with no
    // window at all) there is nothing to call GL on, and the names are simply forgotten.
    if (detail::rendererReady() && contextGeneration == detail::rendererContextGeneration()) {
        for (GLuint* buffer : {&vertexBuffer, &indexBuffer}) {
            if (*buffer != 0) {
                detail::forgetBuffer(*buffer);
                glDeleteBuffers(1, buffer);
            }
        }
    }
    vertexBuffer = 0;
    indexBuffer = 0;
    uploaded = false;
}

} // namespace stage
