// Meshes drawn through the renderer's stream (Mesh) or from GPU buffers of their own
// (VboMesh).
#include "stage/mesh.h"

#include "draw/draw_style.h"
#include "render/primitives.h"
#include "render/renderer.h"

#include <type_traits>

namespace stage {
namespace {

// Vertices go to the GPU as a packed float array.
static_assert(sizeof(Vec3f) == 3 * sizeof(float) && std::is_standard_layout<Vec3f>::value,
              "Vec3f must be three packed floats");

/// The most vertices of a VboMesh drawn with the other shapes rather than from its buffers.
constexpr std::size_t streamedVertices = 64;

/// Whether every vertex lies in the plane z = 0.
bool flatVertices(const std::vector<Vec3f>& vertices) {
    for (const Vec3f& v : vertices) {
        if (v.z != 0.0f) {
            return false;
        }
    }
    return true;
}

/// Whether every index names one of `count` vertices.
bool indicesInRange(const std::vector<std::uint32_t>& indices, std::size_t count) {
    for (const std::uint32_t i : indices) {
        if (i >= count) {
            return false;
        }
    }
    return true;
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
    detail::drawShape(detail::currentDrawStyle(), mode, &vertices[0].x, 3, vertices.size(),
                      hasIndices() ? indices.data() : nullptr, indices.size(), renderMode);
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
    // 16-bit indices where they reach every vertex: what every GL takes.
    const bool shortIndices = vertices.size() <= 65536;
    // From the copy this mesh keeps, with the other shapes of the frame, and with no buffers
    // at all: a mesh of a few vertices, for which a draw call of its own costs far more than
    // carrying its vertices; outlines and corners, since WebGL has no polygon modes; and
    // 32-bit indices where GL takes none.
    if (vertices.size() <= streamedVertices ||
        (detail::isPolygonMode(mode) && renderMode != PolyRenderMode::Fill) ||
        (hasIndices() && !shortIndices && !detail::rendererHasUintIndices())) {
        Mesh::draw(renderMode);
        return;
    }
    if (!isUploaded()) {
        // An index past the vertices: GL would read past the buffer (or, in 16 bits, wrap
        // round to another vertex), where the stream leaves out each primitive that uses one.
        // Such a mesh is drawn as the stream draws it, and looked at again at each draw until
        // every index names one of its vertices.
        if (!indicesInRange(indices, vertices.size())) {
            Mesh::draw(renderMode);
            return;
        }
        if (vertexBuffer == 0) {
            vertexBuffer = detail::makeBuffer();
        }
        detail::fillVertexBuffer(vertexBuffer, vertices.data(), vertices.size() * sizeof(Vec3f),
                                 usage);
        if (hasIndices()) {
            if (indexBuffer == 0) {
                indexBuffer = detail::makeBuffer();
            }
            if (shortIndices) {
                const std::vector<std::uint16_t> narrow(indices.begin(), indices.end());
                detail::fillIndexBuffer(indexBuffer, narrow.data(),
                                        narrow.size() * sizeof(std::uint16_t), usage);
            } else {
                detail::fillIndexBuffer(indexBuffer, indices.data(),
                                        indices.size() * sizeof(std::uint32_t), usage);
            }
            uploadedShortIndices = shortIndices;
        }
        uploadedFlat = flatVertices(vertices);
        uploaded = true;
        uploadedRevision = revision;
    }
    detail::drawFromBuffers(detail::currentDrawStyle(), mode, vertexBuffer, vertices.size(),
                            indexBuffer, uploadedShortIndices, hasIndices() ? indices.size() : 0,
                            uploadedFlat);
}

void VboMesh::release() const {
    // Only the context that made the buffers may delete them; after it is gone (or with no
    // window at all) there is nothing to call GL on, and the names are simply forgotten.
    if (detail::rendererReady() && contextGeneration == detail::rendererContextGeneration()) {
        for (const unsigned int buffer : {vertexBuffer, indexBuffer}) {
            if (buffer != 0) {
                detail::deleteBuffer(buffer);
            }
        }
    }
    vertexBuffer = 0;
    indexBuffer = 0;
    uploaded = false;
}

} // namespace stage
