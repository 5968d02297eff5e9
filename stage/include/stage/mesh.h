// Meshes: vertex and index lists, drawn with the other shapes of the frame, and VboMesh,
// which keeps them in GPU buffers and draws from those.
#pragma once

#include "stage/types.h"

#include <cstdint>
#include <vector>

namespace stage {

/// Vertices in drawing coordinates (z = 0 for flat shapes), optional indices into them.
class Mesh {
public:
    Mesh() = default;
    virtual ~Mesh() = default;
    Mesh(const Mesh&) = default;
    Mesh& operator=(const Mesh&) = default;
    Mesh(Mesh&&) = default;
    Mesh& operator=(Mesh&&) = default;

    void setMode(PrimitiveMode mode);
    PrimitiveMode getMode() const { return mode; }

    void addVertex(const Vec3f& v);
    void addVertices(const std::vector<Vec3f>& vs);
    void addIndex(std::uint32_t i);
    void addIndices(const std::vector<std::uint32_t>& is);
    void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);

    const std::vector<Vec3f>& getVertices() const { return vertices; }
    const std::vector<std::uint32_t>& getIndices() const { return indices; }
    std::size_t getNumVertices() const { return vertices.size(); }
    std::size_t getNumIndices() const { return indices.size(); }
    bool hasIndices() const { return !indices.empty(); }

    /// Removes every vertex and index; the mode stays.
    virtual void clear();

    /// Draws as filled polygons in the current colour, whatever the style's fill setting,
    /// which it leaves as it was.
    void draw() const { draw(PolyRenderMode::Fill); }
    virtual void draw(PolyRenderMode renderMode) const;
    void drawWireframe() const { draw(PolyRenderMode::Wireframe); }

protected:
    PrimitiveMode mode = PrimitiveMode::Triangles;
    std::vector<Vec3f> vertices;
    std::vector<std::uint32_t> indices;
    /// Counts changes, so that a copy on the GPU can tell whether it is stale.
    std::uint64_t revision = 0;
};

/// A mesh whose data lives in GPU buffers, uploaded at the first draw after a change, and
/// drawn from them; one of at most 64 vertices is drawn with the other shapes of the frame,
/// from the copy it keeps, since a draw call of its own would cost more. The buffers are
/// released with the mesh (or with the GL context, whichever goes first).
class VboMesh : public Mesh {
public:
    VboMesh() = default;
    ~VboMesh() override;
    /// Copies the data; the copy makes buffers of its own at its first draw.
    VboMesh(const VboMesh& other);
    VboMesh& operator=(const VboMesh& other);
    /// Copies vertices, indices and mode; the upload happens at the next draw.
    VboMesh& operator=(const Mesh& mesh);

    /// The OpenGL usage hint for the buffers (StaticDraw by default), given to GL as it
    /// specifies them.
    void setUsage(int usage);
    int getUsage() const { return usage; }
    /// Whether the GPU buffers hold the current data.
    bool isUploaded() const;

    void clear() override;
    using Mesh::draw;
    void draw(PolyRenderMode renderMode) const override;

private:
    void release() const;

    int usage = StaticDraw;
    mutable unsigned int vertexBuffer = 0;
    mutable unsigned int indexBuffer = 0;
    mutable unsigned long long contextGeneration = 0; // which GL context owns the buffers
    mutable bool uploaded = false; // the buffers hold the data of uploadedRevision
    mutable std::uint64_t uploadedRevision = 0;
    mutable bool uploadedShortIndices = false; // 16-bit indices in the index buffer
    mutable bool uploadedFlat = false;         // every vertex uploaded has z = 0
};

} // namespace stage
